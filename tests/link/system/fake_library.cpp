/*
 * Looks up the fake's control functions by name once, in the constructor, and then forwards each
 * call through the stored pointers. log_ doubles as the mark of a complete fake, since IsFake()
 * tests nothing else. A forwarder whose pointer is null does nothing or returns a fixed text.
 */
#include "fake_library.h"

namespace kerrow::link::testing {

namespace {

// Entry is deduced from the member passed in, and the cast checks nothing: a changed signature in
// the fake must be changed in the header too.
template <class Entry>
bool Resolve(const SharedLibrary& library, const char* name, Entry& entry) {
  entry = reinterpret_cast<Entry>(library.Find(name));
  return entry != nullptr;
}

}  // namespace

FakeLibrary::FakeLibrary(const char* fileName) {
  std::string error;
  library_ = SharedLibrary::Open(fileName, error);
  // The chain stops at the first missing name, leaving later pointers null but earlier ones set.
  const bool complete = Resolve(library_, "fake_gpib_log", log_) &&
                        Resolve(library_, "fake_gpib_written", written_) &&
                        Resolve(library_, "fake_gpib_reset", reset_) &&
                        Resolve(library_, "fake_gpib_clear_log", clearLog_) &&
                        Resolve(library_, "fake_gpib_set_next_descriptor", setNextDescriptor_) &&
                        Resolve(library_, "fake_gpib_fail_next", failNext_) &&
                        Resolve(library_, "fake_gpib_set_reply", setReply_) &&
                        Resolve(library_, "fake_gpib_set_poll_byte", setPollByte_) &&
                        Resolve(library_, "fake_gpib_set_srq", setSrq_);
  if (!complete) {
    log_ = nullptr;
  }
}

std::string FakeLibrary::Log() const { return log_ != nullptr ? log_() : "(no fake library)"; }
// The text ends at the first zero byte written; Log() shows such a byte as \x00.
std::string FakeLibrary::Written() const { return written_ != nullptr ? written_() : ""; }
void FakeLibrary::Reset() const {
  if (reset_ != nullptr) reset_();
}
void FakeLibrary::ClearLog() const {
  if (clearLog_ != nullptr) clearLog_();
}
void FakeLibrary::SetNextDescriptor(int descriptor) const {
  if (setNextDescriptor_ != nullptr) setNextDescriptor_(descriptor);
}
void FakeLibrary::FailNext(int status, int error, long count) const {
  if (failNext_ != nullptr) failNext_(status, error, count);
}
// The length goes along so that zero bytes survive: "\x05\x80\x00\x00" arrives as 4 bytes, not 2.
void FakeLibrary::SetReply(const std::string& bytes) const {
  if (setReply_ != nullptr) setReply_(bytes.data(), static_cast<long>(bytes.size()));
}
void FakeLibrary::SetPollByte(int value) const {
  if (setPollByte_ != nullptr) setPollByte_(value);
}
void FakeLibrary::SetSrq(bool asserted) const {
  if (setSrq_ != nullptr) setSrq_(asserted ? 1 : 0);
}

}  // namespace kerrow::link::testing
