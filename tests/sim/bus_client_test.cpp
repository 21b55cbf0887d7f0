// The client's side of the shared bus, on a scripted link: each call's bound
// from its descriptor's time-out, the time-out's reply, late replies passed
// over; and the bus's trace queue, which never waits for its file.

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <mutex>

#include "sim/bus/bus_trace.h"
#include "sim/bus/call_bounds.h"
#include "sim/bus/client_exchange.h"

namespace kerrow::sim::bus {
namespace {

using std::chrono::milliseconds;

Request Make(Call call, std::initializer_list<int> args) {
  Request r;
  r.call = call;
  int i = 0;
  for (int a : args) r.args[i++] = static_cast<std::int16_t>(a);
  return r;
}

Reply Opened(int ud) {
  Reply r;
  r.status = 0x0100;
  r.value = ud;
  return r;
}

TEST(CallBounds, FollowEachDescriptorsTimeOutAsTheProgramSetIt) {
  CallBounds b;
  b.answered(Make(Call::Dev, {0, 7, 0, 11, 1, 0x140A}), Opened(16));  // T1s
  b.answered(Make(Call::Dev, {0, 8, 0, 0, 1, 0}), Opened(17));        // TNONE
  b.answered(Make(Call::Dev, {0, 9, 0, 99, 1, 0}), Opened(18));       // out of range
  b.answered(Make(Call::Config, {0, 3, 10}), Reply{});                // board: T300ms
  b.answered(Make(Call::Config, {16, 0x18, 13}), Reply{});            // serial poll: T10s
  struct Row {
    Request request;
    std::optional<long> ms;
  };
  const Row rows[] = {
      {Make(Call::Wrt, {16}), 1250},
      {Make(Call::Rd, {16}), 1250},
      {Make(Call::Rsp, {16}), 10250},
      {Make(Call::Rsp, {17}), 1250},  // the serial poll's own default, T1s
      {Make(Call::Rd, {17}), 3250},   // no time-out: the bus ends it at once
      {Make(Call::Rd, {18}), 3250},
      {Make(Call::Wait, {0, 0}), 550},
      {Make(Call::Wait, {0, 0x5000}), 550},
      {Make(Call::Wait, {0, 0x1000}), std::nullopt},  // waits for its condition
      {Make(Call::Ln, {0, 7, 0}), 550},
      {Make(Call::Wrt, {1}), 3250},  // another board: T3s
      {Make(Call::Dev, {0, 7, 0, 11, 1, 0}), 3250},
      {Make(Call::Config, {16, 7, 0}), 1250},
      {Make(Call::Trace, {}), 250},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.request.call));
    const auto bound = b.boundOf(row.request);
    ASSERT_EQ(bound.has_value(), row.ms.has_value());
    if (row.ms) {
      EXPECT_EQ(bound->count(), *row.ms);
    }
  }
  // Offline, the descriptor's settings go; a refused setting changes nothing.
  Reply refused;
  refused.status = 0x8000;
  b.answered(Make(Call::Config, {16, 3, 17}), refused);
  EXPECT_EQ(b.boundOf(Make(Call::Wrt, {16}))->count(), 1250);
  b.answered(Make(Call::Onl, {16, 0}), Reply{});
  EXPECT_EQ(b.boundOf(Make(Call::Wrt, {16}))->count(), 3250);
}

// A link whose replies the test hands over, and which records the time-outs
// it was given.
class ScriptedLink final : public BusLink {
 public:
  struct Script {
    std::deque<std::vector<std::uint8_t>> incoming;  // byte runs, one per receive
    std::vector<std::uint8_t> sent;
    std::size_t sendRoom = SIZE_MAX;  // bytes that go before the time-out
    int receives = 0;
  };
  explicit ScriptedLink(Script& s) : s_(s) {}
  Io send(const std::uint8_t* bytes, std::size_t n, Deadline, std::size_t& sent) override {
    sent = std::min(n, s_.sendRoom);
    s_.sent.insert(s_.sent.end(), bytes, bytes + sent);
    return sent == n ? Io::Done : Io::TimedOut;
  }
  Io receive(std::uint8_t* into, std::size_t n, Deadline, std::size_t& got) override {
    ++s_.receives;
    got = 0;
    if (s_.incoming.empty()) return Io::TimedOut;
    auto& run = s_.incoming.front();
    got = std::min(n, run.size());
    std::copy(run.begin(), run.begin() + static_cast<std::ptrdiff_t>(got), into);
    run.erase(run.begin(), run.begin() + static_cast<std::ptrdiff_t>(got));
    if (run.empty()) s_.incoming.pop_front();
    return Io::Done;
  }

 private:
  Script& s_;
};

Reply WithValue(int value) {
  Reply r;
  r.status = 0x2100;
  r.value = value;
  return r;
}

TEST(ClientExchange, ACallWithoutAnswerTimesOutAndItsLateReplyIsPassedOver) {
  ScriptedLink::Script script;
  ClientExchange exchange(std::make_unique<ScriptedLink>(script));
  Reply reply;
  ASSERT_EQ(exchange.exchange(Make(Call::Rd, {16}), reply), ClientExchange::Outcome::TimedOut);
  EXPECT_EQ(reply.status, 0xC100);  // ERR TIMO CMPL, as linux-gpib's read time-out
  EXPECT_EQ(reply.iberr, 6);        // EABO

  // The late reply comes cut in two, the next call's with it.
  auto late = Encode(WithValue(1));
  auto next = Encode(WithValue(2));
  script.incoming.push_back({late.begin(), late.begin() + 3});
  std::vector<std::uint8_t> rest(late.begin() + 3, late.end());
  rest.insert(rest.end(), next.begin(), next.end());
  script.incoming.push_back(rest);
  ASSERT_EQ(exchange.exchange(Make(Call::Wrt, {16}), reply), ClientExchange::Outcome::Answered);
  EXPECT_EQ(reply.value, 2);
  EXPECT_EQ(reply.status, 0x2100);
}

TEST(ClientExchange, TheBusSaysWhetherItKeepsATrace) {
  ScriptedLink::Script script;
  ClientExchange exchange(std::make_unique<ScriptedLink>(script));
  Reply traced = WithValue(0);
  traced.status |= kBusTraces;
  auto frame = Encode(traced);
  script.incoming.push_back(frame);
  Reply reply;
  ASSERT_EQ(exchange.exchange(Make(Call::Touch, {0}), reply), ClientExchange::Outcome::Answered);
  EXPECT_TRUE(exchange.busTraces());
  EXPECT_EQ(reply.status, 0x2100);  // the bit is not the program's to see
}

TEST(ClientExchange, ARequestCutOffOrTooManyRepliesOwedEndTheConnection) {
  {
    ScriptedLink::Script script;
    script.sendRoom = 5;
    ClientExchange exchange(std::make_unique<ScriptedLink>(script));
    Reply reply;
    EXPECT_EQ(exchange.exchange(Make(Call::Wrt, {16}), reply), ClientExchange::Outcome::Broken);
  }
  ScriptedLink::Script script;
  ClientExchange exchange(std::make_unique<ScriptedLink>(script));
  Reply reply;
  for (int i = 0; i < ClientExchange::kMostOwed; ++i) {
    ASSERT_EQ(exchange.exchange(Make(Call::Rd, {16}), reply), ClientExchange::Outcome::TimedOut);
  }
  EXPECT_EQ(exchange.exchange(Make(Call::Rd, {16}), reply), ClientExchange::Outcome::Broken);
}

// A trace file that takes nothing until the test lets it.
class HeldFile final : public TraceFile {
 public:
  struct State {
    std::mutex lock;
    std::condition_variable opened;
    bool open = false;
    std::string text;
  };
  explicit HeldFile(State& s) : s_(s) {}
  bool append(const std::string& text) override {
    std::unique_lock<std::mutex> guard(s_.lock);
    s_.opened.wait(guard, [this] { return s_.open; });
    s_.text += text;
    return true;
  }

 private:
  State& s_;
};

TEST(BusTraceQueue, AFileThatTakesNothingLosesLinesNotTime) {
  HeldFile::State state;
  BusTrace trace(std::make_unique<HeldFile>(state));
  const auto start = std::chrono::steady_clock::now();
  // Beyond the queue and the one batch the writer took before the file held
  // it.
  const std::size_t sent = 3 * BusTrace::kMostQueued;
  for (std::size_t i = 0; i < sent; ++i) trace.add("1 ibwait(0, 0) = 0x0120\n");
  trace.add("2 ibwrt(16, \"a\nb\", 3)");  // one line, whatever came
  // Every add returned without the file: well under a second for them all.
  EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(500));
  {
    std::lock_guard<std::mutex> guard(state.lock);
    state.open = true;
  }
  state.opened.notify_all();
  trace.flush();
  trace.add("3 ibonl(16, 0)\n");
  trace.flush();
  const std::string& text = state.text;
  EXPECT_NE(text.find("trace lines lost\n"), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 15), "3 ibonl(16, 0)\n");
  EXPECT_EQ(text.find("\"a\nb"), std::string::npos);
}

}  // namespace
}  // namespace kerrow::sim::bus
