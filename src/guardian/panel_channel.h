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
  // the panel wrote it on the guardian's command line.
  explicit PanelChannel(std::uintptr_t connection);
  ~PanelChannel();

  PanelChannel(const PanelChannel&) = delete;
  PanelChannel& operator=(const PanelChannel&) = delete;

  // Whether the connection is one this process holds.
  bool IsOpen() const;

  enum class Result { Bytes, TimedOut, Ended };
  // Waits for bytes from the panel for at most `timeout` (for ever without
  // one); `bytes` receives what came.
  Result Wait(std::string& bytes, std::optional<std::chrono::milliseconds> timeout);

 private:
  std::uintptr_t connection_;
};

}  // namespace kerrow::guardian
