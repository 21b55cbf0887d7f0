#include "guardian/watch_loop.h"

#include <algorithm>
#include <string>

namespace kerrow::guardian {

void RunWatch(PanelChannel& channel, Watch& watch) {
  std::string bytes;
  for (;;) {
    std::optional<std::chrono::milliseconds> timeout;
    if (const std::optional<Clock::time_point> deadline = watch.Deadline()) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
      timeout = left.count() < 0 ? std::chrono::milliseconds{0} : left;
    }
    const PanelChannel::Result result = channel.Wait(bytes, timeout);
    if (result == PanelChannel::Result::Ended) {
      watch.OnConnectionEnd();
      return;
    }
    if (result == PanelChannel::Result::Bytes) {
      // Answered before anything is done with them (an arm opens the
      // device): the panel hears its guardian at once.
      channel.Answer(static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n')));
      if (watch.OnBytes(bytes, Clock::now()) == Watch::Next::End) return;
    }
    // Also after bytes: a stream of refused messages is no sign of life.
    if (watch.OnTime(Clock::now()) == Watch::Next::End) return;
  }
}

}  // namespace kerrow::guardian
