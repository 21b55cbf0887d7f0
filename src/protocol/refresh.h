#pragma once
// The queries of the selected axis's status and position, and the preset of
// its counter, over the connection. Each names its axis by its designator
// ("X1"); each tells what it found, and the window shows it.

#include <cstdint>
#include <string>

#include "link/connection.h"
#include "protocol/replies.h"

namespace kerrow::protocol {

// What one refresh found: the status query's, then the position query's.
struct RefreshReading {
  StatusReading status = StatusReading::NotSent;
  PositionReading position;
};

class AxisLink {
 public:
  explicit AxisLink(link::Connection& connection);

  // The status query and its reply, decoded.
  StatusReading QueryStatus(const std::string& axis);
  // The position query and its reply, decoded; a reply that did not come
  // reads as 0.
  PositionReading GetPosition(const std::string& axis);
  // Sends the preset command; nothing is read back.
  void SetPosition(const std::string& axis, std::int32_t lPosition);
  // The status query, then the position query whatever the first found.
  RefreshReading Refresh(const std::string& axis);

 private:
  link::Connection& connection_;
};

}  // namespace kerrow::protocol
