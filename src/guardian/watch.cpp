#include "guardian/watch.h"

#include <ostream>
#include <string>

#include "link/connection.h"

namespace kerrow::guardian {

namespace {

// Refusals written to the log; a panel gone wrong may send many.
constexpr int kRefusalsLogged = 5;

constexpr const char* kName = "kerrow-control-guardian";

}  // namespace

Watch::Watch(link::GpibDriver* driver, std::ostream& log) : driver_(driver), log_(log) {}

Watch::Next Watch::OnBytes(std::string_view bytes, Clock::time_point now) {
  for (const Message& message : reader_.Feed(bytes)) {
    switch (message.kind) {
      case Message::Kind::Arm:
        target_ = message.target;
        lastHeard_ = now;
        break;
      case Message::Kind::Beat:
        if (target_) lastHeard_ = now;
        break;
      case Message::Kind::Disarm:
        target_.reset();
        break;
      case Message::Kind::Refused:
        // Not even a sign of life: a panel that sends only garbage while
        // armed is as good as silent.
        if (++refusals_ <= kRefusalsLogged) {
          log_ << kName << ": refused a message from the panel: " << message.reason << '\n';
        }
        break;
    }
  }
  return Next::Watch;
}

Watch::Next Watch::OnConnectionEnd() {
  if (!target_) return Next::End;
  return StopTheAxis("the panel ended while an axis could move");
}

Watch::Next Watch::OnTime(Clock::time_point now) {
  const std::optional<Clock::time_point> deadline = Deadline();
  if (!deadline || now < *deadline) return Next::Watch;
  const std::string why =
      "the panel has not answered for " + SecondsText(kSilenceLimit) + " while an axis could move";
  return StopTheAxis(why.c_str());
}

std::optional<Clock::time_point> Watch::Deadline() const {
  if (!target_) return std::nullopt;
  return lastHeard_ + kSilenceLimit;
}

Watch::Next Watch::StopTheAxis(const char* why) {
  const Target target = *target_;
  target_.reset();
  log_ << kName << ": " << why << "; ";
  if (driver_ == nullptr) {
    log_ << "its simulated controller is inside the panel, out of the guardian's reach\n";
    return Next::End;
  }
  // The panel's own open settings: the same line end, time-out and EOI.
  std::int16_t handle = -1;
  for (int open = 0; open < kStopTries && handle < 0; ++open) {
    const link::IbStatus status =
        driver_->ibdev(target.board, target.pad, link::NO_SAD, link::kOpenTimeout, link::kOpenEot,
                       link::kOpenEos, handle);
    if (link::hasError(status)) handle = -1;
  }
  if (handle < 0) {
    log_ << "board " << target.board << ", address " << target.pad
         << " could not be opened: the stop did not go out\n";
    return Next::End;
  }
  const std::string line = target.stop + "\r\n";
  bool sent = false;
  for (int write = 0; write < kStopTries && !sent; ++write) {
    sent =
        !link::hasError(driver_->ibwrt(handle, reinterpret_cast<const std::uint8_t*>(line.data()),
                                       static_cast<std::int32_t>(line.size())));
  }
  driver_->ibonl(handle, 0);
  log_ << (sent ? "stop sent to" : "the stop could not be written to") << " board " << target.board
       << ", address " << target.pad << "; device offline\n";
  return Next::End;
}

}  // namespace kerrow::guardian
