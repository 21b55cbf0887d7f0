#pragma once
// ui/hold/: the dead-man rule of a held jog: the rule itself (this file, no
// toolkit) and the watch for everything that ends a hold without the
// button's release. The window owns both and runs the Stop operation when
// they say; they build on the toolkit's events alone and never touch the
// bus.
//
// The dead-man rule of the continuous move. A press of a move button in the
// continuous style holds the axis running; the hold ends with the release of
// that button or, when the release can no longer come (the window hidden or
// closed, the pointer taken by another window), at once. Either way the Stop
// operation runs, exactly once per press.

namespace kerrow::ui {

class JogHold {
 public:
  // A press of a move button; in the continuous style it starts a hold.
  void Press(bool continuous) { state_ = continuous ? State::Held : State::Idle; }

  // The release of a move button in the continuous style. True when it must
  // run the Stop operation: always, but after a press whose hold has already
  // ended without it (and run the Stop operation then).
  bool Release() {
    const bool stop = state_ != State::Ended;
    state_ = State::Idle;
    return stop;
  }

  // The hold ended without its release. True when the Stop operation must run
  // now: when a hold was under way.
  bool Lose() {
    if (state_ != State::Held) return false;
    state_ = State::Ended;
    return true;
  }

  bool Held() const { return state_ == State::Held; }

 private:
  enum class State {
    Idle,   // no press of the continuous style under way
    Held,   // pressed in the continuous style, not yet let go
    Ended,  // the hold ended without its release, which is still to come
  };
  State state_ = State::Idle;
};

}  // namespace kerrow::ui
