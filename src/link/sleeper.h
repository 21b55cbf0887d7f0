#pragma once
// The operating system's millisecond sleep (the listener probe's pauses),
// behind an interface so that tests need not wait.

namespace kerrow::link {

class Sleeper {
 public:
  virtual ~Sleeper() = default;
  virtual void sleepMs(int milliseconds) = 0;
};

// The real sleep.
class SystemSleeper final : public Sleeper {
 public:
  void sleepMs(int milliseconds) override;
};

}  // namespace kerrow::link
