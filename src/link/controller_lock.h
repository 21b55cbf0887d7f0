#pragma once
// One panel per controller: the lock a connection takes on the controller
// it opens, before any driver call reaches it, and lets go of when it closes.
//
// The lock belongs to the bus the driver reaches (GpibDriver::BusName): on
// the machine's own boards it keeps every other panel of any user off that
// board and address; on a simulated bus it keeps off the programs on that
// bus only; a bus of the process's own needs none.

#include <cstdint>
#include <memory>
#include <string>

namespace kerrow::link {

// A controller as the lock knows it: a board and primary address of one bus.
struct ControllerKey {
  std::string bus;  // GpibDriver::BusName(); empty for a bus of this process alone
  std::int16_t board = 0;
  std::int16_t address = 0;
};

class ControllerLock {
 public:
  virtual ~ControllerLock() = default;

  // Takes `key`, letting go of any key taken before. False when another
  // holder has it, or when the lock cannot be had at all: the controller is
  // then not to be driven.
  virtual bool Take(const ControllerKey& key) = 0;
  // Lets go of the key taken, if any.
  virtual void Release() = 0;
};

// The operating system's lock, which dies with its process: a file lock on
// Linux, a named mutex on Windows.
std::unique_ptr<ControllerLock> MakeSystemControllerLock();

// Takes every key at once and keeps nobody out: for a program that must
// reach a controller while its owner may still hold the lock (the guardian
// that stops the axis of a frozen panel).
class NoControllerLock final : public ControllerLock {
 public:
  bool Take(const ControllerKey&) override { return true; }
  void Release() override {}
};

// The name of the operating system's lock of `key` (see ProcessLock): the
// bus's name as it stands when it is short and plain, else a digest of it.
std::string ControllerLockName(const ControllerKey& key);

}  // namespace kerrow::link
