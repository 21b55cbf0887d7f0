#pragma once
// Stand-ins for what the link needs of the main window: the status box, the
// sleep of the listener probe and the host of the end-of-motion wait. Each
// can write its steps into a RecordingDriver's record, so that a test sees
// them in their place among the driver calls.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "link/panel_hooks.h"
#include "support/recording_driver.h"

namespace kerrow::test {

// Keeps every text written into the status box.
class FakeStatusDisplay : public link::StatusDisplay {
 public:
  void setStatusText(const std::string& utf8) override { texts.push_back(utf8); }
  // The text the box shows now ("" before the first write).
  std::string text() const { return texts.empty() ? std::string() : texts.back(); }

  std::vector<std::string> texts;
};

// Never sleeps; notes "Sleep(ms)" into the record when given one.
class FakeSleeper : public link::Sleeper {
 public:
  explicit FakeSleeper(RecordingDriver* record = nullptr) : record_(record) {}
  void sleepMs(int milliseconds) override {
    sleeps.push_back(milliseconds);
    if (record_ != nullptr) record_->note("Sleep(" + std::to_string(milliseconds) + ")");
  }

  std::vector<int> sleeps;

 private:
  RecordingDriver* record_;
};

// The window as the end-of-motion wait sees it. Notes
// "processPendingEvents()" and "setCloseEnabled(true|false)" into the record
// when given one; `onProcessEvents` stands for the handlers that run nested
// in the wait (a refresh tick, a click on Stop).
class FakeWaitHost : public link::WaitHost {
 public:
  explicit FakeWaitHost(RecordingDriver* record = nullptr) : record_(record) {}

  void setCloseEnabled(bool enabled) override {
    closeEnabled = enabled;
    closeChanges.push_back(enabled);
    if (record_ != nullptr) {
      record_->note(std::string("setCloseEnabled(") + (enabled ? "true" : "false") + ")");
    }
  }
  std::int16_t selectedBoard() const override { return board; }
  void processPendingEvents() override {
    ++eventPasses;
    if (record_ != nullptr) record_->note("processPendingEvents()");
    if (onProcessEvents) onProcessEvents();
  }
  bool stopRequested() const override { return stop; }

  std::int16_t board = 0;
  bool stop = false;
  bool closeEnabled = true;
  std::vector<bool> closeChanges;
  int eventPasses = 0;
  std::function<void()> onProcessEvents;

 private:
  RecordingDriver* record_;
};

}  // namespace kerrow::test
