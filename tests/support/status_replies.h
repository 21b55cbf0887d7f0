#pragma once
// The controller's answers to a status query, as the tests have it give
// them. A status reply is four bytes: the axis's status word, low byte
// first (bit 15 set: the axis can be selected; bit 7 in motion, bit 6 origin
// found, bit 4 the CW limit, bit 3 the CCW limit, both limits no stage),
// then two bytes the panel does not read.

#include <string>

namespace kerrow::test {

// The status word alone: a reply that ends after two bytes, the rest of the
// read left zero.
inline const std::string kStopped("\x00\x80", 2);
inline const std::string kInMotion("\x80\x80", 2);
inline const std::string kOriginFound("\x40\x80", 2);
inline const std::string kCwLimit("\x10\x80", 2);
inline const std::string kCcwLimit("\x08\x80", 2);

// The whole four-byte reply.
inline const std::string kStoppedReply("\x00\x80\x00\x00", 4);
inline const std::string kInMotionReply("\x80\x80\x00\x00", 4);

}  // namespace kerrow::test
