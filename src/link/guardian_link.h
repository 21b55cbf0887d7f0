#pragma once
// The panel's side of its guardian: a separate small process that stops a
// moving axis when the panel cannot (killed, crashed, frozen). The panel
// arms it while an axis may move under its control (a jog held, a step move
// or origin return awaited), keeps it told that it is alive while armed, and
// disarms it once the motion is over or stopped by the panel itself. How the
// guardian is started and reached is the program's (src/guardian/launch.h);
// the window sees only this.

#include <cstdint>
#include <string>

namespace kerrow::link {

class GuardianLink {
 public:
  virtual ~GuardianLink() = default;
  // An axis may move on the controller at (board, pad), and `stop` stops it.
  virtual void Arm(std::int16_t board, std::int16_t pad, const std::string& stop) = 0;
  // Nothing moves any more that the panel has not stopped itself.
  virtual void Disarm() = 0;
  // The panel is alive. Cheap enough to call before every driver call: only
  // an armed link sends, and not more often than the guardian needs.
  virtual void Beat() = 0;
};

// No guardian (the tests of the window that are not about it).
class NoGuardian final : public GuardianLink {
 public:
  void Arm(std::int16_t, std::int16_t, const std::string&) override {}
  void Disarm() override {}
  void Beat() override {}
};

}  // namespace kerrow::link
