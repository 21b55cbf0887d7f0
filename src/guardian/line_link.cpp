#include "guardian/line_link.h"

#include <ostream>
#include <utility>

#include "guardian/messages.h"

namespace kerrow::guardian {

namespace {

// New guardians for one lost one after another: one that ends as soon as it
// starts is not started without end. Three in one motion (after which the
// panel stops the motion itself), one between two motions (the next motion
// tries again).
constexpr int kReplacementsArmed = 3;
constexpr int kReplacementsUnarmed = 1;

}  // namespace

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
  unanswered_.clear();
  if (Start(why)) {
    saidLost_ = false;
    return true;
  }
  if (!saidLost_) {
    saidLost_ = true;
    diagnostics_ << "kerrow: the guardian " << executable_ << " could not be started (" << why
                 << "): nothing stops a moving axis if this panel is killed or freezes\n";
  }
  return false;
}

bool LineLink::Arm(std::int16_t board, std::int16_t pad, const std::string& stop) {
  // A guardian lost since the last look is replaced before this motion's
  // first line goes out to the controller.
  Look();
  armed_ = true;
  replacements_ = 0;
  armLine_ = ArmLine(Target{board, pad, stop});
  if (running_) {
    Arming(true);
    if (SendAwaited(armLine_)) return true;
    // Ended since the last look (it stopped an axis while the panel was
    // frozen, or was ended from outside): this motion gets a new one.
    Kill();
    running_ = false;
  }
  return StartAndArm();
}

bool LineLink::StartAndArm() {
  running_ = StartOrSay();
  if (running_ && armed_) {
    Arming(true);
    if (!SendAwaited(armLine_)) Lost();
  }
  return running_;
}

void LineLink::Disarm() {
  if (!armed_) return;
  armed_ = false;
  replacements_ = 0;
  if (running_) SendOrLose(DisarmLine());
  Arming(false);
}

void LineLink::Beat() {
  Look();
  if (!running_) return;
  // Unarmed too: the answers tell the panel that its guardian is there.
  if (Clock::now() - lastSent_ < kBeatSpacing) return;
  SendOrLose(BeatLine());
}

void LineLink::Look() {
  if (!running_) return;
  const int answers = TakeAnswers();
  if (answers < 0) {
    Replace("has ended");
    return;
  }
  for (int i = 0; i < answers && !unanswered_.empty(); ++i) unanswered_.pop_front();
  if (!unanswered_.empty() && Clock::now() - unanswered_.front() > kAnswerLimit) {
    Replace("has not answered for 0.25 s");
  }
}

void LineLink::Replace(const char* why) {
  // A frozen one is killed, not let go: it would wake up armed, find the
  // connection closed and stop whatever then moves.
  Kill();
  running_ = false;
  if (++replacements_ > (armed_ ? kReplacementsArmed : kReplacementsUnarmed)) {
    Lost();
    return;
  }
  diagnostics_ << "kerrow: the guardian " << why
               << (armed_ ? "; a new one takes over the motion under way\n"
                          : "; a new one is started\n");
  if (!StartAndArm()) Lost();
}

bool LineLink::SendAwaited(const std::string& line) {
  lastSent_ = Clock::now();
  if (!Send(line)) return false;
  unanswered_.push_back(lastSent_);
  return true;
}

void LineLink::SendOrLose(const std::string& line) {
  if (!SendAwaited(line)) Replace("could not be reached");
}

void LineLink::Lost() {
  running_ = false;
  Kill();
  if (!saidLost_) {
    saidLost_ = true;
    diagnostics_ << "kerrow: no guardian could be had; "
                 << (armed_ ? "the panel stops the motion under way itself\n"
                            : "the next motion tries again\n");
  }
}

}  // namespace kerrow::guardian
