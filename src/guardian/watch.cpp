/*
 * Turns the panel's messages, its silence and its end into at most one stop. Messages set or clear
 * the armed target and the time last heard, and the deadline the caller waits on is derived from
 * these two. A passed deadline and an ended connection meet in one stop routine, which clears the
 * target and ends the watch. The device handle is kept apart from the target, so a disarm leaves
 * it open.
 */
#include "guardian/watch.h"

#include <ostream>
#include <string>

#include "link/connection.h"

namespace kerrow::guardian {

namespace {

// Refusals written to the log; a panel gone wrong may send many.
constexpr int kRefusalsLogged = 5;

constexpr const char* kName = "kerrow-control-guardian";

// The device at the panel's own open settings: the same line end, time-out
// and EOI. -1 when it cannot be opened.
std::int16_t Open(link::GpibDriver& driver, const Target& target) {
  std::int16_t handle = -1;
  const link::IbStatus status =
      driver.ibdev(target.board, target.pad, link::NO_SAD, link::kOpenTimeout, link::kOpenEot,
                   link::kOpenEos, handle);
  return link::hasError(status) ? -1 : handle;
}

}  // namespace

Watch::Watch(link::GpibDriver* driver, std::ostream& log) : driver_(driver), log_(log) {}

Watch::Next Watch::OnBytes(std::string_view bytes, Clock::time_point now) {
  for (const Message& message : reader_.Feed(bytes)) {
    switch (message.kind) {
      case Message::Kind::Arm:
        target_ = message.target;
        // Taken before the open below, so time spent opening the device counts as silence.
        lastHeard_ = now;
        Hold(message.target);
        break;
      case Message::Kind::Beat:
        // A beat while unarmed needs no record: the next arm sets the time itself.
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
  if (!target_) {
    LetGo();
    return Next::End;
  }
  return StopTheAxis("the panel ended while an axis could move");
}

Watch::Next Watch::OnTime(Clock::time_point now) {
  const std::optional<Clock::time_point> deadline = Deadline();
  // Reaching the deadline exactly is already enough to stop.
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
  // Needs an armed target, which both callers check. Copied because the reset, which leaves later
  // calls nothing to stop, would destroy the command and address used below.
  const Target target = *target_;
  target_.reset();
  log_ << kName << ": " << why << "; ";
  if (driver_ == nullptr) {
    log_ << "its simulated controller is inside the panel, out of the guardian's reach\n";
    return Next::End;
  }
  // The device held since the arm; the open again only when that failed.
  std::int16_t handle = held_ ? held_->handle : -1;
  // Forgets the record only; the device stays online for the write, until the ibonl at the end.
  held_.reset();
  // A held handle skips this loop altogether.
  for (int open = 0; open < kStopTries && handle < 0; ++open) handle = Open(*driver_, target);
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

void Watch::Hold(const Target& target) {
  if (driver_ == nullptr) return;
  // The stop text is not compared: a new one for the same device lives in target_ and needs no new
  // open.
  if (held_ && held_->board == target.board && held_->pad == target.pad) return;
  LetGo();
  const std::int16_t handle = Open(*driver_, target);
  // A failed open leaves held_ empty, so the next arm or the stop tries again.
  if (handle >= 0) held_ = Held{target.board, target.pad, handle};
}

void Watch::LetGo() {
  if (held_ && driver_ != nullptr) driver_->ibonl(held_->handle, 0);
  held_.reset();
}

}  // namespace kerrow::guardian
