#pragma once
// The guardian's messages over a connection of the
// platform's: the lines, the spacing of the heartbeat, the watch over the
// guardian's answers, and a new guardian in the place of one that has ended
// or does not answer. The platform's part (launch_posix.cpp,
// launch_windows.cpp) starts and ends the process and moves the bytes.

#include <chrono>
#include <deque>
#include <iosfwd>
#include <string>

#include "guardian/launch.h"
#include "link/guardian_link.h"

namespace kerrow::guardian {

class LineLink : public link::GuardianLink {
 public:
  bool Arm(std::int16_t board, std::int16_t pad, const std::string& stop) final;
  void Disarm() final;
  void Beat() final;
  bool Guarded() const final { return !armed_ || running_; }

 protected:
  LineLink(std::string executable, Reach reach, std::ostream& diagnostics);

  // Starts the guardian process with a new connection; false when it
  // cannot, with `why`.
  virtual bool Start(std::string& why) = 0;
  // Writes one whole line without ever blocking the panel; false when the
  // guardian has ended (or cannot take it).
  virtual bool Send(const std::string& line) = 0;
  // The guardian's answers that have come (line feeds counted), without
  // waiting; -1 when its end of the connection has closed (it has ended).
  virtual int TakeAnswers() = 0;
  // The guardian is about to be armed, or has just been disarmed (Windows
  // keeps an armed guardian alive past the panel's end).
  virtual void Arming(bool /*armed*/) {}
  // Lets go of the connection (the guardian then ends, and stops an axis
  // it is armed for) and the process.
  virtual void Drop() = 0;
  // Ends the guardian at once, frozen or not and armed or not, so that it
  // can neither stop anything later nor hold the device; then lets go.
  virtual void Kill() = 0;

  const std::string& executable() const { return executable_; }
  const char* reachArgument() const { return reach_ == Reach::SystemDriver ? "system" : "none"; }

  // For the constructors of the platform's links: the first guardian (with
  // Reach::None, at the first Arm instead).
  void StartFirst();

 private:
  using Clock = std::chrono::steady_clock;

  // The answers heard; a guardian that has ended or not answered in time
  // is replaced (and armed again when it was armed).
  void Look();
  void Replace(const char* why);
  // A new guardian, armed when the panel is: false when none could be had.
  bool StartAndArm();
  // Sends a line whose answer is awaited; false when the guardian is gone.
  bool SendAwaited(const std::string& line);
  void SendOrLose(const std::string& line);
  // Starts a guardian; says once why when it cannot.
  bool StartOrSay();
  // The guardian is gone and no new one is running.
  void Lost();

  std::string executable_;
  Reach reach_;
  std::ostream& diagnostics_;
  bool running_ = false;
  bool armed_ = false;
  bool saidLost_ = false;
  // Guardians started in the place of lost ones since the last arm.
  int replacements_ = 0;
  // The arm line of the motion under way.
  std::string armLine_;
  Clock::time_point lastSent_{};
  // When each line not yet answered went out, oldest first.
  std::deque<Clock::time_point> unanswered_;
};

}  // namespace kerrow::guardian
