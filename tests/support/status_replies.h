#pragma once
// The controller's answers to a status query, as the tests have it give
// them. A status reply is four bytes: the axis's status word, low byte
// first (its bits: protocol/controller_model.h), then two bytes the panel
// does not read.

#include <cstddef>
#include <cstdint>
#include <string>

#include "protocol/controller_model.h"

namespace kerrow::test {

// The status word's bytes, low byte first, padded with zero bytes to
// `bytes`.
inline std::string StatusBytes(std::uint16_t word, std::size_t bytes = 2) {
  std::string reply(bytes, '\0');
  reply[0] = static_cast<char>(word & 0xFF);
  reply[1] = static_cast<char>(word >> 8);
  return reply;
}

// The status word alone: a reply that ends after two bytes, the rest of the
// read left zero.
inline const std::string kStopped = StatusBytes(protocol::status_bits::kSelectable);
inline const std::string kInMotion =
    StatusBytes(protocol::status_bits::kSelectable | protocol::status_bits::kMoving);
inline const std::string kOriginFound =
    StatusBytes(protocol::status_bits::kSelectable | protocol::status_bits::kOrigin);
inline const std::string kCwLimit =
    StatusBytes(protocol::status_bits::kSelectable | protocol::status_bits::kCwLimit);
inline const std::string kCcwLimit =
    StatusBytes(protocol::status_bits::kSelectable | protocol::status_bits::kCcwLimit);

// The whole four-byte reply.
inline const std::string kStoppedReply = StatusBytes(protocol::status_bits::kSelectable, 4);
inline const std::string kInMotionReply =
    StatusBytes(protocol::status_bits::kSelectable | protocol::status_bits::kMoving, 4);

}  // namespace kerrow::test
