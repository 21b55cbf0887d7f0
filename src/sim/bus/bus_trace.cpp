/*
 * Takes trace lines from client threads and writes them to the file on one thread of its own, so
 * that add waits for no disk. The queue, its flags and the lost count are kept under lock_, which
 * write lets go while it appends. The destructor drains the queue first.
 */
#include "sim/bus/bus_trace.h"

namespace kerrow::sim::bus {

BusTrace::BusTrace(std::unique_ptr<TraceFile> file)
    : file_(std::move(file)), writer_([this] { write(); }) {}

BusTrace::~BusTrace() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    ending_ = true;
  }
  queued_.notify_all();
  writer_.join();
}

void BusTrace::add(std::string line) {
  // One line whatever a client sent: no line feed but the last.
  if (line.size() > kLongestLine) line.resize(kLongestLine);
  while (!line.empty() && line.back() == '\n') line.pop_back();
  for (char& c : line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  line += '\n';
  {
    std::lock_guard<std::mutex> guard(lock_);
    // When full, the newest line is dropped and counted.
    if (lines_.size() >= kMostQueued) {
      ++lost_;
      return;
    }
    lines_.push_back(std::move(line));
  }
  queued_.notify_one();
}

void BusTrace::flush() {
  std::unique_lock<std::mutex> guard(lock_);
  // Lines already off the queue may still be on their way to the file.
  drained_.wait(guard, [this] { return lines_.empty() && !writing_; });
}

void BusTrace::write() {
  std::unique_lock<std::mutex> guard(lock_);
  for (;;) {
    queued_.wait(guard, [this] { return ending_ || !lines_.empty(); });
    if (lines_.empty()) return;  // ending, and all written
    std::string text;
    if (lost_ != 0) {
      text = "kerrow-sim-bus: " + std::to_string(lost_) + " trace lines lost\n";
      lost_ = 0;
    }
    // What has come meanwhile, in one write.
    while (!lines_.empty() && text.size() < 64 * 1024) {
      // A batch may pass 64 KiB by its last line.
      text += lines_.front();
      lines_.pop_front();
    }
    writing_ = true;
    guard.unlock();
    const bool written = file_->append(text);
    guard.lock();
    writing_ = false;
    if (!written) ++lost_;
    drained_.notify_all();
  }
}

}  // namespace kerrow::sim::bus
