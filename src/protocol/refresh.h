#pragma once
// The queries of the selected axis's status and position, and the preset of
// its counter, over the connection. Each names its axis by its designator
// ("X1"); each tells what it found, and the window shows it.

#include <cstdint>
#include <functional>
#include <string>

#include "link/connection.h"
#include "protocol/replies.h"

namespace kerrow::protocol {

// What one refresh found: the status query's, then the position query's.
struct RefreshReading {
  StatusReading status = StatusReading::NotSent;
  PositionReading position;
  // False when the refresh was ended between two of its calls: what it read
  // is not the axis's state of now, and nothing of it is shown.
  bool whole = true;
};

// Asked between two driver calls of a refresh; false ends the refresh there,
// with no further call. A query whose reply is then never read does no harm:
// the controller throws an unread reply away with the next command line.
using BetweenCalls = std::function<bool()>;

// Writes of the stop command, at most, before a stop is given up as not
// sent: each write gives up after the device's 1-s time-out, so a stop that
// cannot go out is known within about 3 s.
inline constexpr int kStopTries = 3;

class AxisLink {
 public:
  explicit AxisLink(link::Connection& connection);

  // The status query and its reply, decoded.
  StatusReading QueryStatus(const std::string& axis);
  // The position query and its reply, decoded; a reply that did not come
  // holds no number.
  PositionReading GetPosition(const std::string& axis);
  // The stop command, written again when its write fails, up to kStopTries
  // writes in all. True once one write went out; false when none did (at
  // once, with no write, while no device is open). Every stop the panel
  // sends goes through here.
  bool SendStop();
  // Sends the preset command; nothing is read back.
  void SetPosition(const std::string& axis, std::int32_t lPosition);
  // The status query, then the position query whatever the first found;
  // `goOn`, when given, is asked between every two calls.
  RefreshReading Refresh(const std::string& axis, const BetweenCalls& goOn = {});

 private:
  // The replies of the two queries, once their query has been written.
  StatusReading ReadStatus();
  PositionReading ReadPosition();

  link::Connection& connection_;
};

}  // namespace kerrow::protocol
