#pragma once
// A stand-in for the panel's guardian that writes what the panel tells it
// into a RecordingDriver's record, so that a test sees arming and disarming
// in their place among the driver calls: `guardian.arm(0,7,"E")`,
// `guardian.disarm`. Beats are counted apart, each with the length of the
// record when it came, so that a test can tell which driver calls had a
// beat right before them. Like the real link it drops a disarm that follows
// no arm.

#include <cstddef>
#include <string>
#include <vector>

#include "link/guardian_link.h"
#include "support/recording_driver.h"

namespace kerrow::test {

class FakeGuardian final : public link::GuardianLink {
 public:
  explicit FakeGuardian(RecordingDriver& record) : record_(record) {}

  bool Arm(std::int16_t board, std::int16_t pad, const std::string& stop) override {
    armed = true;
    lost = !canArm;
    record_.note(std::string(canArm ? "guardian.arm(" : "guardian.arm-failed(") +
                 std::to_string(board) + "," + std::to_string(pad) + ",\"" + stop + "\")");
    return canArm;
  }
  void Disarm() override {
    if (!armed) return;
    armed = false;
    lost = false;
    record_.note("guardian.disarm");
  }
  void Beat() override {
    ++beats;
    if (armed) armedBeats.push_back(record_.calls().size());
  }
  bool Guarded() const override { return !armed || !lost; }

  bool armed = false;
  bool canArm = true;
  bool lost = false;
  // Every beat, armed or not.
  int beats = 0;
  // For each beat while armed: how many lines the record held then.
  std::vector<std::size_t> armedBeats;

 private:
  RecordingDriver& record_;
};

}  // namespace kerrow::test
