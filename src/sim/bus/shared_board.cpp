#include "sim/bus/shared_board.h"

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
  if (d <= Duration::zero()) return;
  if (waitingCall == nullptr) {
    steady_.sleepFor(d);  // a transfer: the bus stays held
    return;
  }
  // The waiting call looks again at its condition once woken, and sleeps on
  // to its deadline when nothing it waits for has come.
  shared_.changed_.wait_for(*waitingCall, d);
}

}  // namespace kerrow::sim::bus
