#pragma once
// The bus's trace: with KERROW_SIM_TRACE naming a file in the environment of
// the program that starts the bus, the bus keeps one record of every call of
// every program on it, one line a call as the program's library wrote it
// (call_trace.h), in the order the bus took them. Every reply tells its
// program that the bus keeps a trace (kBusTraces), so that every program's
// calls go there, whatever its own environment says.
//
// The file is opened once, by the bus, without following a symbolic link,
// and kept only when it is a regular file of the bus's user (made afresh,
// mode 0600, when missing); anything else (a link, a FIFO, a device, a
// folder, another user's file) gives no trace at all. Lines are written by
// a thread of their own from a queue of bounded length: a call never waits
// for the file, and lines that find the queue full are lost (the trace says
// how many, when it can again).

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace kerrow::sim::bus {

// The file's side, as each system opens and writes it.
class TraceFile {
 public:
  virtual ~TraceFile() = default;
  // Writes `text` at the end of the file; false when it did not all go.
  virtual bool append(const std::string& text) = 0;
};

// The trace file KERROW_SIM_TRACE names, when it is safe to use; nothing,
// with the reason in `error` when there is one (not set: no trace asked).
std::unique_ptr<TraceFile> OpenTraceFile(std::string& error);

class BusTrace {
 public:
  explicit BusTrace(std::unique_ptr<TraceFile> file);
  ~BusTrace();
  BusTrace(const BusTrace&) = delete;
  BusTrace& operator=(const BusTrace&) = delete;

  // One line from a client: queued, never waited for. Cut to one line of at
  // most kLongestLine bytes.
  void add(std::string line);
  // Until everything queued is written (for the bus's end).
  void flush();

  static constexpr std::size_t kLongestLine = 16 * 1024;
  static constexpr std::size_t kMostQueued = 4096;

 private:
  void write();

  std::unique_ptr<TraceFile> file_;
  std::mutex lock_;
  std::condition_variable queued_;
  std::condition_variable drained_;
  std::deque<std::string> lines_;
  std::size_t lost_ = 0;
  bool writing_ = false;
  bool ending_ = false;
  std::thread writer_;
};

}  // namespace kerrow::sim::bus
