#pragma once
// A stand-in for the controller lock: the test says which controllers
// other panels hold, and every take and release is written into a
// RecordingDriver's record, so that its place among the driver calls shows.

#include <optional>
#include <set>
#include <string>
#include <tuple>

#include "link/controller_lock.h"
#include "support/recording_driver.h"

namespace kerrow::test {

class RecordingLock : public link::ControllerLock {
 public:
  explicit RecordingLock(RecordingDriver* record = nullptr) : record_(record) {}

  // Another panel holds (or lets go of) this controller.
  void holdElsewhere(const link::ControllerKey& key) { elsewhere_.insert(Tie(key)); }
  void freeElsewhere(const link::ControllerKey& key) { elsewhere_.erase(Tie(key)); }

  // What this connection holds now.
  const std::optional<link::ControllerKey>& held() const { return held_; }
  int takes = 0;
  int releases = 0;

  // "lock.take(bus,board,address)" then " = held" or " = in use"; a
  // release of a key held: "lock.release(bus,board,address)".
  bool Take(const link::ControllerKey& key) override {
    Release();
    ++takes;
    const bool free = elsewhere_.count(Tie(key)) == 0;
    Note("lock.take(" + Text(key) + ") = " + (free ? "held" : "in use"));
    if (free) held_ = key;
    return free;
  }

  void Release() override {
    if (!held_) return;
    ++releases;
    Note("lock.release(" + Text(*held_) + ")");
    held_.reset();
  }

 private:
  using Tied = std::tuple<std::string, int, int>;
  static Tied Tie(const link::ControllerKey& key) { return {key.bus, key.board, key.address}; }
  static std::string Text(const link::ControllerKey& key) {
    return key.bus + "," + std::to_string(key.board) + "," + std::to_string(key.address);
  }
  void Note(const std::string& line) {
    if (record_ != nullptr) record_->note(line);
  }

  RecordingDriver* record_;
  std::set<Tied> elsewhere_;
  std::optional<link::ControllerKey> held_;
};

}  // namespace kerrow::test
