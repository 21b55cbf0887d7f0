#pragma once
// The messages of the guardian's protocol over a connection of the
// platform's: the lines, the spacing of the heartbeat, and a new guardian
// when the one before has ended. The platform's part (launch_posix.cpp,
// launch_windows.cpp) starts the process and moves the bytes.

#include <chrono>
#include <iosfwd>
#include <string>

#include "guardian/launch.h"
#include "link/guardian_link.h"

namespace kerrow::guardian {

class LineLink : public link::GuardianLink {
 public:
  void Arm(std::int16_t board, std::int16_t pad, const std::string& stop) final;
  void Disarm() final;
  void Beat() final;

 protected:
  LineLink(std::string executable, Reach reach, std::ostream& diagnostics);

  // Starts the guardian process with a new connection; false when it
  // cannot, with `why`.
  virtual bool Start(std::string& why) = 0;
  // Writes one whole line without ever blocking the panel; false when the
  // guardian has ended (or cannot take it).
  virtual bool Send(const std::string& line) = 0;
  // The guardian is about to be armed, or has just been disarmed (Windows
  // keeps an armed guardian alive past the panel's end).
  virtual void Arming(bool /*armed*/) {}
  // Lets go of the connection (the guardian then ends) and the process.
  virtual void Drop() = 0;

  const std::string& executable() const { return executable_; }
  const char* reachArgument() const { return reach_ == Reach::SystemDriver ? "system" : "none"; }

  // For the constructors of the platform's links: the first guardian (with
  // Reach::None, at the first Arm instead).
  void StartFirst();

 private:
  void SendOrSay(const std::string& line);
  // Starts a guardian; says once why when it cannot.
  bool StartOrSay();
  // The guardian is gone: said once, and a new one at the next Arm.
  void Lost();

  std::string executable_;
  Reach reach_;
  std::ostream& diagnostics_;
  bool running_ = false;
  bool armed_ = false;
  bool saidLost_ = false;
  std::chrono::steady_clock::time_point lastSent_{};
};

}  // namespace kerrow::guardian
