#pragma once
// A scripted stand-in for the NI-488.2 driver that writes down every call.
//
// It answers the way a real driver does with the panel's open settings, so
// that tests can assert the exact sequence of calls and bytes the panel
// makes, and can script the bus behind them: which boards exist, who listens,
// what the controller sends back, the service request line and its serial
// polls, and failures of any call.
//
// Rules it follows (a real driver differs in details nobody here relies on):
// - Board indexes are the uds 0 to 31; board 0 exists unless removed. Device
//   handles start at 32, increase with every successful ibdev and are never
//   reused. ibonl(handle, 0) releases a handle.
// - ibdev on a board that does not exist: handle -1, ERR, EDVR (what NI
//   reports for a wrong board index). ibconfig, ibln and ibwait on such a
//   board: ERR, ENEB (interface not installed). A ud that is neither an
//   existing board nor an open handle gives ERR with ENEB below 32 and EHDL
//   from 32 on.
// - ibdev refuses a primary address outside 0..30, a secondary address other
//   than 0 or 0x60..0x7E and a time-out code outside 0..17: handle -1, ERR,
//   EARG. ibln refuses the same addresses with ERR, EARG.
// - ibln never touches the bus; it reports a listener exactly at the
//   addresses given to addListener (after its silent probes) and leaves the
//   flag as it was when the call fails.
// - The controller's output is one stream of queued messages, read by any
//   open handle. ibrd stores bytes from the start of the storage and ends at
//   the handle's end-of-string byte when its eos mode has REOS (all 8 bits
//   compared with BIN, else 7), at the last byte of a message queued with
//   EOI, or when the count is reached; END is set for the first two. What the
//   read did not take stays queued for the next read. When the queue runs dry
//   before the read has ended, the read times out at once (no real waiting):
//   ERR|TIMO, EABO, ibcnt the bytes stored so far. Storage beyond the bytes
//   that arrived is never written.
// - ibwait on a board returns at once whatever the mask: CMPL|CIC, plus SRQI
//   while the request line is asserted. On an open handle it returns CMPL.
// - ibrsp answers with the queued poll results in order, 0 when none is
//   queued; it needs an open device handle (a board ud gives ERR, EARG). A
//   failed poll leaves the response byte as it was.
// - ibwrt always finds its listener; make it fail on purpose to test that.
// - iberr keeps its value across successful calls, as NI's does; ibcnt is
//   set by every call.
// - An injected failure replaces the call's whole effect: the call is
//   recorded and returns the chosen status and iberr, with ibcnt 0 and no
//   out-parameter written.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "link/gpib_driver.h"

namespace kerrow::test {

class RecordingDriver : public link::GpibDriver {
 public:
  RecordingDriver();

  // ---- the bus behind the driver

  void addBoard(std::int16_t board);
  void removeBoard(std::int16_t board);

  // A device that answers listener probes at (board, pad); the first
  // `silentProbes` probes of that address still report nobody.
  void addListener(std::int16_t board, std::int16_t pad, int silentProbes = 0);

  // The controller's next message. With `eoi` its last byte carries the end
  // signal; without it the controller just stops talking after it. An empty
  // message with EOI ends a read at once with nothing stored.
  void queueReply(const std::string& bytes, bool eoi = true);
  // Bytes of queued messages that no read has taken yet.
  std::size_t pendingReplyBytes() const;

  void setSrqLine(bool asserted);
  bool srqLine() const { return srq_; }
  // Results of the next serial polls, in order.
  void queuePoll(std::uint8_t statusByte);
  void queuePollFailure(link::IbStatus status = link::sta::ERR | link::sta::TIMO,
                        int iberr = link::err::EABO);
  // When on, a poll answered with bit 0x40 releases the request line, as a
  // device that withdraws its request when polled.
  void setPollReleasesSrq(bool on) { pollReleasesSrq_ = on; }

  // ---- failures of chosen calls (by name: "ibrd", "ibwait", ...)

  void failNext(const std::string& callName, link::IbStatus status, int iberr);
  // The nth call of that name from now on (1 = the next one).
  void failNth(const std::string& callName, int n, link::IbStatus status, int iberr);
  void failEvery(const std::string& callName, link::IbStatus status, int iberr);
  void clearFailures();

  // ---- what the program did

  // One line per call, in order, e.g. `ibwrt(32,"X1\r\n")`, plus the notes.
  std::vector<std::string> calls() const { return calls_; }
  void clearCalls() { calls_.clear(); }
  // Adds a line of the test's own (a sleep, an event step) to the record, so
  // that its place among the driver calls can be asserted. Runs no hook.
  void note(const std::string& line) { calls_.push_back(line); }
  // Number of recorded lines whose name (the text before "(") is `callName`.
  int callCount(const std::string& callName) const;

  bool isOpen(std::int16_t handle) const { return devices_.count(handle) != 0; }
  std::size_t openHandleCount() const { return devices_.size(); }
  // Configuration value last set on a board with ibconfig, -1 when never set.
  int boardConfig(std::int16_t board, std::int16_t option) const;

  // The bus's clock, in milliseconds from the double's making. It stands
  // still but for the calls that end by their time-out (TIMO, injected or
  // a read that ran dry), each of which moves it on by the device's 1 s,
  // and what a test adds: a test of a delay reads it in onCall.
  std::int64_t nowMs() const { return nowMs_; }
  void advanceMs(std::int64_t milliseconds) { nowMs_ += milliseconds; }
  static constexpr std::int64_t kTimeoutMs = 1000;

  // Runs after each call has been recorded and has taken effect, right
  // before the call returns: the test's way to act in the middle of a
  // sequence (press Stop during a wait, assert the request line, ...).
  std::function<void(const std::string& callLine)> onCall;

  // C-escaped form of bytes as the record shows them: \r \n \t \\ \" and
  // \xHH (upper-case) for the other bytes outside 0x20..0x7E.
  static std::string escape(const std::uint8_t* bytes, std::size_t count);

  // ---- link::GpibDriver

  link::IbStatus ibconfig(std::int16_t ud, std::int16_t option, std::int16_t value) override;
  link::IbStatus ibdev(std::int16_t board, std::int16_t pad, std::int16_t sad, std::int16_t tmo,
                       std::int16_t eot, std::int16_t eos, std::int16_t& handle) override;
  link::IbStatus ibln(std::int16_t ud, std::int16_t pad, std::int16_t sad,
                      std::int16_t& listener) override;
  link::IbStatus ibonl(std::int16_t ud, std::int16_t value) override;
  link::IbStatus ibwrt(std::int16_t ud, const std::uint8_t* bytes, std::int32_t count) override;
  link::IbStatus ibrd(std::int16_t ud, std::uint8_t* storage, std::int32_t count) override;
  link::IbStatus ibrsp(std::int16_t ud, std::uint8_t& response) override;
  link::IbStatus ibwait(std::int16_t ud, std::int16_t mask) override;
  int iberr() const override { return iberr_; }
  std::int32_t ibcnt() const override { return ibcnt_; }
  // Empty (a bus of the process's own) unless a test names one; never
  // recorded, as it makes no call.
  std::string BusName() const override { return busName; }
  std::string busName;
  // What the driver says of an open refused for a board that is not there
  // (other refusals it cannot explain), and whether it is the simulator, as
  // a test sets them; never recorded, as they make no call.
  link::OpenFailure WhyOpenFailed() const override { return lastOpenFailure_; }
  link::OpenFailure openFailure = link::OpenFailure::kUnexplained;
  bool IsSimulator() const override { return simulator; }
  bool simulator = false;

 private:
  link::OpenFailure lastOpenFailure_ = link::OpenFailure::kUnexplained;
  struct Device {
    std::int16_t board;
    std::int16_t pad;
    std::int16_t eos;
  };
  struct Listener {
    int silentProbes;
    int probes;
  };
  struct Message {
    std::string bytes;
    bool eoi;
    std::size_t taken;
  };
  struct PollResult {
    bool answered;
    std::uint8_t byte;
    link::IbStatus status;
    int iberr;
  };
  struct FailureRule {
    std::string name;
    int countdown;  // fires when it reaches 0; ignored when `every`
    bool every;
    link::IbStatus status;
    int iberr;
  };
  enum class UdKind { Board, Device, MissingBoard, BadHandle };

  UdKind kindOf(std::int16_t ud) const;
  // Records the call and tells whether an injected failure replaces it.
  bool begin(const std::string& name, const std::string& line);
  link::IbStatus finish(link::IbStatus status, int error, std::int32_t count);
  link::IbStatus finishOk(link::IbStatus status, std::int32_t count);
  // The failure of a ud that is neither an existing board nor an open handle.
  link::IbStatus finishBadUd(std::int16_t ud);

  std::set<std::int16_t> boards_;
  std::map<std::pair<std::int16_t, std::int16_t>, Listener> listeners_;
  std::map<std::int16_t, Device> devices_;
  std::map<std::pair<std::int16_t, std::int16_t>, int> boardConfig_;
  std::deque<Message> replies_;
  std::deque<PollResult> polls_;
  std::vector<FailureRule> failures_;
  std::vector<std::string> calls_;
  std::string currentLine_;
  std::int16_t nextHandle_ = 32;
  bool srq_ = false;
  bool pollReleasesSrq_ = false;
  int iberr_ = 0;
  std::int32_t ibcnt_ = 0;
  std::int64_t nowMs_ = 0;
  // The injected failure chosen by begin() for the call under way.
  link::IbStatus injectedStatus_ = 0;
  int injectedError_ = 0;
};

}  // namespace kerrow::test
