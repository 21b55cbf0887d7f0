#pragma once
// The tests' handle on the fake library that the system driver loaded
// (libgpib.so.0, or on Windows ni4882.dll or gpib-32.dll): the same file,
// opened once more through the same loader, so its log and its steering
// functions are those of the driver's copy.

#include <string>

#include "link/system/shared_library.h"

namespace kerrow::link::testing {

class FakeLibrary {
 public:
  // Opens `fileName` from the search path; IsFake() is false when that is
  // not one of the test fakes (or nothing loads).
  explicit FakeLibrary(const char* fileName = "libgpib.so.0");

  bool IsFake() const { return log_ != nullptr; }

  std::string Log() const;
  std::string Written() const;
  // Back to a fresh board: no open devices, default answers, empty log.
  void Reset() const;
  void ClearLog() const;
  void SetNextDescriptor(int descriptor) const;
  // The next ib* call does nothing but return `status` with this error and count.
  void FailNext(int status, int error, long count = 0) const;
  void SetReply(const std::string& bytes) const;
  void SetPollByte(int value) const;
  void SetSrq(bool asserted) const;

 private:
  SharedLibrary library_;
  const char* (*log_)() = nullptr;
  const char* (*written_)() = nullptr;
  void (*reset_)() = nullptr;
  void (*clearLog_)() = nullptr;
  void (*setNextDescriptor_)(int) = nullptr;
  void (*failNext_)(int, int, long) = nullptr;
  void (*setReply_)(const char*, long) = nullptr;
  void (*setPollByte_)(int) = nullptr;
  void (*setSrq_)(int) = nullptr;
};

}  // namespace kerrow::link::testing
