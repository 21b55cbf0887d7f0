#pragma once
// The guardian's end of its connection to the panel: the pipe or socket it
// inherited when the panel started it. Only the panel holds the other end,
// so the connection ends exactly when the panel does, however it ends.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace kerrow::guardian {

class PanelChannel {
 public:
  // `connection` is the inherited descriptor (POSIX) or handle (Windows) as
  // the panel wrote it on the guardian's command line; `answers` is where
  // the answers go: the same socket on POSIX (0 there), the write end of a
  // second pipe on Windows, whose pipes run one way.
  PanelChannel(std::uintptr_t connection, std::uintptr_t answers);
  ~PanelChannel();

  PanelChannel(const PanelChannel&) = delete;
  PanelChannel& operator=(const PanelChannel&) = delete;

  // Whether the connection is one this process holds.
  bool IsOpen() const;

  enum class Result { Bytes, TimedOut, Ended };
  // Waits for bytes from the panel for at most `timeout` (for ever without
  // one); `bytes` receives what came.
  Result Wait(std::string& bytes, std::optional<std::chrono::milliseconds> timeout);

  // One answer for each of `lines` lines read. Never blocks: a panel that
  // does not read (frozen) loses them, and takes the guardian for lost when
  // it wakes, which does no harm.
  void Answer(std::size_t lines);

 private:
  std::uintptr_t connection_;
  std::uintptr_t answers_;
};

}  // namespace kerrow::guardian
