#pragma once
// The panel's side of its guardian: a separate small process that stops a
// moving axis when the panel cannot (killed, crashed, frozen). The panel
// arms it while an axis may move under its control (a jog held, a step move
// or origin return awaited), keeps it told that it is alive while armed, and
// disarms it once the motion is over or stopped by the panel itself. The
// link watches its guardian's answers too: one that has ended or does not
// answer is replaced at once, and armed again when it was. How the guardian
// is started and reached is the program's (src/guardian/launch.h); the
// window sees only this.

#include <cstdint>
#include <string>

namespace kerrow::link {

class GuardianLink {
 public:
  virtual ~GuardianLink() = default;
  // An axis may move on the controller at (board, pad), and `stop` stops it.
  // False when no guardian could be had to watch it (Guarded() is false
  // then, until Disarm).
  virtual bool Arm(std::int16_t board, std::int16_t pad, const std::string& stop) = 0;
  // Nothing moves any more that the panel has not stopped itself.
  virtual void Disarm() = 0;
  // The panel is alive, and looks at its guardian's answers. Cheap enough to
  // call before every driver call: it sends no more often than the guardian
  // needs.
  virtual void Beat() = 0;
  // False while armed with no guardian watching: the one before was lost
  // and none could take its place. The panel must then stop the motion
  // itself.
  virtual bool Guarded() const = 0;
};

// No guardian (the tests of the window that are not about it).
class NoGuardian final : public GuardianLink {
 public:
  bool Arm(std::int16_t, std::int16_t, const std::string&) override { return true; }
  void Disarm() override {}
  void Beat() override {}
  bool Guarded() const override { return true; }
};

}  // namespace kerrow::link
