#pragma once
// Stand-ins for what the link needs of the program around it: the sleep of
// the listener probe and the events that run nested in the end-of-motion
// wait. Each can write its steps into a RecordingDriver's record, so that a
// test sees them in their place among the driver calls.

#include <functional>
#include <string>
#include <vector>

#include "link/sleeper.h"
#include "link/wait_events.h"
#include "support/recording_driver.h"

namespace kerrow::test {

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

// The events of the end-of-motion wait. Notes "processPendingEvents()" into
// the record when given one; `onProcessEvents` stands for the handlers that
// run nested in the wait (a refresh tick, a click on Stop).
class FakeWaitEvents : public link::WaitEvents {
 public:
  explicit FakeWaitEvents(RecordingDriver* record = nullptr) : record_(record) {}

  void ProcessPendingEvents() override {
    ++eventPasses;
    if (record_ != nullptr) record_->note("processPendingEvents()");
    if (onProcessEvents) onProcessEvents();
  }
  bool StopRequested() const override { return stop; }

  bool stop = false;
  int eventPasses = 0;
  std::function<void()> onProcessEvents;

 private:
  RecordingDriver* record_;
};

}  // namespace kerrow::test
