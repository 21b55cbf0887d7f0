#pragma once
// The status and position display of the selected axis, over the connection.

#include <cstdint>
#include <string>

#include "link/connection.h"
#include "link/panel_hooks.h"
#include "protocol/replies.h"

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

  // The designator of the axis selected now.
  std::string AxisName() const;
  // Status query, its reply decoded into the status box.
  void ShowStatus();
  // Position query: the text for the position box ("0" on any failure; a
  // position beyond 32 bits is shown as it came, see PositionBoxText).
  std::string GetPositionText();
  // Position query: the position, 0 on any failure or beyond 32 bits.
  std::int32_t GetPosition();
  // Sends the preset command; nothing is read back or shown.
  void SetPosition(std::int32_t lPosition);
  // ShowStatus, then the position into the position box.
  void Refresh();

 private:
  // Sends the position query and reads its reply; a failed read reads as 0.
  PositionReading QueryPosition();

  link::Connection& connection_;
  RefreshView& view_;
};

}  // namespace kerrow::protocol
