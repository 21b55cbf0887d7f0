#pragma once
// The status and position display of the selected axis, over the connection.

#include <cstdint>
#include <string>

#include "link/connection.h"
#include "link/panel_hooks.h"

namespace kerrow::protocol {

// What the refresh reads from and writes to the main window.
class RefreshView : public link::StatusDisplay {
 public:
  // The integer of the selected axis entry, 1 to 4.
  virtual int selectedAxisInteger() const = 0;
  virtual void setPositionText(const std::string& utf8) = 0;
};

class AxisLink {
 public:
  AxisLink(link::Connection& connection, RefreshView& view);

  std::string AxisName() const;
  void ShowStatus();
  // Position of the selected axis; 0 on any failure. The text of the
  // position box for it (a position beyond 32 bits has its own text).
  std::string GetPositionText();
  std::int32_t GetPosition();
  void SetPosition(std::int32_t lPosition);
  // ShowStatus, then the position into the position box.
  void Refresh();

 private:
  link::Connection& connection_;
  RefreshView& view_;
};

}  // namespace kerrow::protocol
