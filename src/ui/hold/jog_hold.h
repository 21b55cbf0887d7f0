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
// closed, the pointer taken by another window), at once, or when the
// operator stops the axis otherwise (Stop or 閉じる from the keyboard). Every
// way, the Stop operation runs exactly once per press. The release of a
// press that held a jog is that hold's release, whatever the move style has
// become since: it never starts a step or an origin return.

namespace kerrow::ui {

class JogHold {
 public:
  // What the release of a move button has to do.
  enum class Release {
    Stop,     // the hold ends now: run the Stop operation
    Nothing,  // the hold has ended already, stopped then
    NoHold,   // the press held no jog: the release acts by the move style
  };

  // A press of a move button; in the continuous style it starts a hold.
  void Press(bool continuous) { state_ = continuous ? State::Held : State::Idle; }

  // The release of a move button.
  Release Released() {
    const State was = state_;
    state_ = State::Idle;
    switch (was) {
      case State::Held:
        return Release::Stop;
      case State::Ended:
        return Release::Nothing;
      case State::Idle:
        break;
    }
    return Release::NoHold;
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
