#include "guardian/line_link.h"

#include <ostream>
#include <utility>

#include "guardian/protocol.h"

namespace kerrow::guardian {

LineLink::LineLink(std::string executable, Reach reach, std::ostream& diagnostics)
    : executable_(std::move(executable)), reach_(reach), diagnostics_(diagnostics) {}

void LineLink::StartFirst() {
  // A guardian that reaches no controller (kerrow-control-sim's lives inside
  // the panel) has nothing to do but say so when it would act: it is started
  // by the first motion that arms it, not at the panel's start, where
  // starting a process costs a millisecond before the window appears.
  if (reach_ == Reach::None) return;
  running_ = StartOrSay();
}

bool LineLink::StartOrSay() {
  std::string why;
  if (Start(why)) return true;
  if (!saidLost_) {
    saidLost_ = true;
    diagnostics_ << "kerrow: the guardian " << executable_ << " could not be started (" << why
                 << "): nothing stops a moving axis if this panel is killed or freezes\n";
  }
  return false;
}

void LineLink::Arm(std::int16_t board, std::int16_t pad, const std::string& stop) {
  armed_ = true;
  const std::string line = ArmLine(Target{board, pad, stop});
  lastSent_ = std::chrono::steady_clock::now();
  if (running_) {
    Arming(true);
    if (Send(line)) return;
  }
  // The guardian before has ended (it stopped an axis while the panel was
  // frozen, or was ended from outside): this motion gets a new one.
  Drop();
  running_ = StartOrSay();
  if (running_) {
    Arming(true);
    if (Send(line)) {
      saidLost_ = false;
      return;
    }
  }
  Lost();
}

void LineLink::Disarm() {
  if (!armed_) return;
  armed_ = false;
  if (running_) SendOrSay(DisarmLine());
  Arming(false);
}

void LineLink::Beat() {
  if (!armed_ || !running_) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - lastSent_ < kBeatSpacing) return;
  SendOrSay(BeatLine());
}

void LineLink::SendOrSay(const std::string& line) {
  lastSent_ = std::chrono::steady_clock::now();
  if (!Send(line)) Lost();
}

void LineLink::Lost() {
  running_ = false;
  Drop();
  if (!saidLost_) {
    saidLost_ = true;
    diagnostics_ << "kerrow: the guardian could not be reached; a motion started from now on "
                    "gets a new one\n";
  }
}

}  // namespace kerrow::guardian
