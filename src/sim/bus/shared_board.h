#pragma once
// The one simulated board and controller of a bus process, shared by every
// client connected to it, on the real clock.
//
// One lock stands for the bus: a call holds it while it runs, so calls from
// several clients follow one another as on one board, and a read or serial
// poll that waits for its time-out holds the bus for that long, as a
// transfer holds a real one. A wait for an event (ibwait) lets go of the bus
// while it sleeps, as a real board's wait does, and wakes whenever another
// client's call may have changed what it waits for.

#include <condition_variable>
#include <mutex>

#include "sim/clock.h"
#include "sim/simulated_board.h"

namespace kerrow::sim::bus {

class SharedBoard {
 public:
  SharedBoard();
  SharedBoard(const SharedBoard&) = delete;
  SharedBoard& operator=(const SharedBoard&) = delete;

  // A call on the board: holds the bus for its whole length.
  class Call {
   public:
    explicit Call(SharedBoard& shared);
    ~Call();
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;
    SimulatedBoard& board() { return shared_.board_; }
    // What the board does from here on until the end of the call or
    // holdBus() may sleep with the bus let go.
    void releaseBusWhileWaiting();
    void holdBus();

   private:
    SharedBoard& shared_;
    std::unique_lock<std::mutex> lock_;
  };

 private:
  // The steady clock, whose sleep lets go of the bus for a call that waits
  // for an event and ends early when another call has ended.
  class BusClock final : public Clock {
   public:
    explicit BusClock(SharedBoard& shared) : shared_(shared) {}
    Duration now() const override { return steady_.now(); }
    void sleepFor(Duration d) override;

   private:
    SharedBoard& shared_;
    SteadyClock steady_;
  };

  std::mutex lock_;
  std::condition_variable changed_;
  BusClock clock_{*this};
  SimulatedBoard board_{clock_};
};

}  // namespace kerrow::sim::bus
