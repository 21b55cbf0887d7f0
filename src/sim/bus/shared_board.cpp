#include "sim/bus/shared_board.h"

#include <algorithm>

#include "sim/bus/client_watch.h"

namespace kerrow::sim::bus {

namespace {
// The lock of the calling thread's call, while that call may let go of the
// bus to wait.
thread_local std::unique_lock<std::mutex>* waitingCall = nullptr;
}  // namespace

SharedBoard::SharedBoard() { board_.setShared(true); }

SharedBoard::Call::Call(SharedBoard& shared) : shared_(shared), lock_(shared.lock_) {}

SharedBoard::Call::~Call() {
  holdBus();
  // Whatever this call changed, a waiting call looks again.
  shared_.changed_.notify_all();
}

void SharedBoard::Call::releaseBusWhileWaiting() { waitingCall = &lock_; }

void SharedBoard::Call::holdBus() {
  if (waitingCall == &lock_) waitingCall = nullptr;
}

void SharedBoard::BusClock::sleepFor(Duration d) {
  // In slices, to see between them whether the client has gone.
  constexpr Duration kSlice = std::chrono::milliseconds(50);
  const Duration until = steady_.now() + d;
  for (;;) {
    const Duration left = until - steady_.now();
    if (left <= Duration::zero()) return;
    const Duration step = std::min(left, kSlice);
    if (waitingCall == nullptr) {
      // A transfer: the bus stays held, until the time-out or until the
      // client that waits for it has gone.
      if (ClientGone()) return;
      steady_.sleepFor(step);
      continue;
    }
    // The waiting call looks again at its condition once woken, and sleeps on
    // to its deadline when nothing it waits for has come.
    if (shared_.changed_.wait_for(*waitingCall, step) == std::cv_status::no_timeout) return;
  }
}

}  // namespace kerrow::sim::bus
