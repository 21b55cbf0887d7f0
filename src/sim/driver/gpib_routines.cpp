// The 488.2 routines of both faces, made of the 488.1 calls of
// gpib_calls.cpp: each opens a device at the address it is given for the
// length of its work and takes it offline after.
#include "sim/driver/gpib_calls.h"

namespace kerrow::sim::driver {

namespace {

// The board index a board descriptor stands for (the simulated bus has
// board 0 only; an ibfind descriptor of "gpib0" stands for it).
bool BoardOf(int boardDesc, int& index, Result& r) {
  // Touch refuses a descriptor that is not a board, and its failure stays in `r` for the caller to
  // return as it is.
  r = Touch(boardDesc, kBoardOnly);
  if (r.sta & ERR) return false;
  // Descriptors 0 to 15 are already board indexes, so 3 stays 3; a higher one came from ibfind and
  // becomes 0.
  index = boardDesc >= 0 && boardDesc <= 15 ? boardDesc : 0;
  return true;
}

// `op` on a device at `address` of the board, opened for it and taken
// offline after; the results are those of `op`.
template <class Op>
Result AtAddress(int boardDesc, Address address, int eot, int eos, Op op) {
  int board = 0;
  Result r;
  if (!BoardOf(boardDesc, board, r)) return r;
  const int pad = address & 0xFF;
  const int sad = (address >> 8) & 0xFF;
  int ud = -1;
  r = Open(board, pad, sad, 12 /* T3s */, eot, eos, ud);
  // A failed open leaves no descriptor to take offline, so this returns before `op` runs.
  if (r.sta & ERR) return r;
  r = op(ud);
  // The result of Offline is dropped on purpose: the caller needs the status and count of `op`,
  // even when `op` failed.
  Offline(ud, 0);
  return r;
}

// What SendSetup and ReceiveSetup addressed, for the SendDataBytes and
// RcvRespMsg after them.
Addresses setUpListeners;
// Both are kept once for the process, not per board, and last until the next setup call replaces
// them.
Address setUpTalker = kNoAddress;

}  // namespace

Result SendTo(int board, Address address, const void* buffer, long long count, bool eot,
              bool newline) {
  if (BadBuffer(buffer, count)) return Fail(EARG);
  // The data is copied so that the line feed can join it in a single Write; EOI then falls on the
  // line feed and not on the last data byte.
  std::vector<std::uint8_t> bytes(
      static_cast<const std::uint8_t*>(buffer),
      static_cast<const std::uint8_t*>(buffer) + (count > 0 ? count : 0));
  if (newline) bytes.push_back('\n');
  return AtAddress(board, address, eot ? 1 : 0, 0, [&](int ud) {
    Result r = Write(ud, bytes.data(), static_cast<long long>(bytes.size()));
    // The program's count leaves out the added line feed: 5 bytes plus the line feed give 6,
    // reported as 5. A shorter transfer, say 3, is left as it is.
    if (newline && r.cnt > count) r.cnt = static_cast<long>(count);
    return r;
  });
}

Result SendToList(int board, const Addresses& list, const void* buffer, long long count, bool eot,
                  bool newline) {
  Result r = Touch(board, kBoardOnly);
  if (!(r.sta & ERR) && (BadBuffer(buffer, count) || list.empty())) r = Fail(EARG);
  // Each address gets the whole message in a transfer of its own, and the first failure stops the
  // rest. The count returned is that of the last transfer, not a sum.
  for (std::size_t i = 0; i < list.size() && !(r.sta & ERR); ++i) {
    r = SendTo(board, list[i], buffer, count, eot, newline);
  }
  return r;
}

Result ReceiveFrom(int board, Address address, void* buffer, long long count, int termination) {
  if (BadBuffer(buffer, count)) return Fail(EARG);
  // STOPend reads with no end-of-string byte. Other values give that byte in their low 8 bits, so
  // 0x0A becomes 0x040A.
  const int eos = termination == 0x100 /* STOPend */ ? 0 : (0x0400 | (termination & 0xFF));
  return AtAddress(board, address, 1, eos, [&](int ud) { return Read(ud, buffer, count); });
}

Result FindListeners(int boardDesc, const Addresses& candidates, long long limit,
                     Addresses& found) {
  int board = 0;
  Result r;
  found.clear();
  if (BoardOf(boardDesc, board, r)) {
    if (limit < 0) {
      r = Fail(EARG);
    } else {
      for (const Address a : candidates) {
        short listener = 0;
        r = Listen(board, a & 0xFF, (a >> 8) & 0xFF, &listener);
        if (r.sta & ERR) break;
        if (listener == 0) continue;
        // The limit is tested only once a further listener answers: with limit 2, two listeners
        // succeed, while a third gives ETAB with the first two kept and a count of 2.
        if (static_cast<long long>(found.size()) == limit) {
          r = Fail(ETAB);
          break;
        }
        found.push_back(a);
      }
    }
  }
  r.cnt = static_cast<long>(found.size());
  return r;
}

Result ReadStatusByteOf(int board, Address address, short* result) {
  if (result == nullptr) return Fail(EARG);
  char byte = 0;
  Result r = AtAddress(board, address, 1, 0, [&](int ud) { return Poll(ud, &byte); });
  // The cast keeps a status byte of 0x80 or more positive where char is signed: 0xC0 is stored as
  // 192, not -64.
  if (!(r.sta & ERR)) *result = static_cast<unsigned char>(byte);
  return r;
}

Result PollAll(int boardDesc, const Addresses& list, short* results) {
  Result r;
  int board = 0;
  long polled = 0;
  if (BoardOf(boardDesc, board, r)) {
    for (; polled < static_cast<long>(list.size()); ++polled) {
      char byte = 0;
      r = AtAddress(boardDesc, list[polled], 1, 0, [&](int ud) { return Poll(ud, &byte); });
      if (r.sta & ERR) break;
      if (results != nullptr) results[polled] = static_cast<unsigned char>(byte);
    }
  }
  // On failure this is the index of the device that failed, which is also how many results were
  // stored before it.
  r.cnt = polled;
  return r;
}

Result FindRequester(int boardDesc, const Addresses& list, short* result) {
  Result r;
  int board = 0;
  if (BoardOf(boardDesc, board, r)) {
    const long n = static_cast<long>(list.size());
    long i = 0;
    for (; i < n; ++i) {
      char byte = 0;
      r = AtAddress(boardDesc, list[i], 1, 0, [&](int ud) { return Poll(ud, &byte); });
      if (r.sta & ERR) break;
      // Bit 0x40 of a serial poll byte is the request for service; the search ends at the first
      // device that has it set.
      if (byte & 0x40) {
        if (result != nullptr) *result = static_cast<unsigned char>(byte);
        break;
      }
    }
    if (!(r.sta & ERR) && i == n) r = Fail(ETAB);  // nobody asked for service
    // The count carries the index of the requester, or of the device whose poll failed; it equals
    // the list's length when ETAB is returned.
    r.cnt = i;
  }
  return r;
}

Result ClearDevice(int board, Address address) {
  // With no address there is no device to open, so just the board descriptor is checked.
  return address == kNoAddress ? Touch(board, kBoardOnly)
                               : AtAddress(board, address, 1, 0, [](int ud) { return Clear(ud); });
}

Result ClearDevices(int board, const Addresses& list) {
  Result r = Touch(board, kBoardOnly);
  for (std::size_t i = 0; i < list.size() && !(r.sta & ERR); ++i) {
    r = AtAddress(board, list[i], 1, 0, [](int ud) { return Clear(ud); });
  }
  return r;
}

Result SetUpListeners(int board, const Addresses& list) {
  Result r = Touch(board, kBoardOnly);
  if (!(r.sta & ERR)) {
    // The list is stored before it is tested, so an empty one also drops the former listeners and
    // later sends get EARG until a new setup.
    setUpListeners = list;
    if (setUpListeners.empty()) r = Fail(EARG);
  }
  return r;
}

Result SendToSetUp(int board, const void* buffer, long long count, bool eot, bool newline) {
  Result r = Touch(board, kBoardOnly);
  if (!(r.sta & ERR) && (setUpListeners.empty() || count < 0)) r = Fail(EARG);
  // The listeners stay set up afterwards, so a message can be sent in several calls, each going to
  // every listener in turn.
  for (std::size_t i = 0; i < setUpListeners.size() && !(r.sta & ERR); ++i) {
    r = SendTo(board, setUpListeners[i], buffer, count, eot, newline);
  }
  return r;
}

Result SetUpTalker(int board, Address address) {
  const Result r = Touch(board, kBoardOnly);
  // A refused board leaves the former talker in place.
  if (!(r.sta & ERR)) setUpTalker = address;
  return r;
}

Result ReceiveFromSetUp(int board, void* buffer, long long count, int termination) {
  Result r = Touch(board, kBoardOnly);
  if (!(r.sta & ERR) && setUpTalker == kNoAddress) r = Fail(EARG);
  if (!(r.sta & ERR)) r = ReceiveFrom(board, setUpTalker, buffer, count, termination);
  return r;
}

Result TestServiceRequest(int board, short* result) {
  const Result r = Touch(board, kBoardOnly);
  // The answer comes from the SRQI bit of the board's present status, without waiting.
  if (!(r.sta & ERR) && result != nullptr) *result = (r.sta & SRQI) ? 1 : 0;
  return r;
}

Result WaitServiceRequest(int board, short* result) {
  Result r = Touch(board, kBoardOnly);
  // TIMO is in the mask so that the board's time limit can end the wait too; `result` is then 0 if
  // SRQI is not set.
  if (!(r.sta & ERR)) r = Wait(board, SRQI | TIMO);
  if (!(r.sta & ERR) && result != nullptr) *result = (r.sta & SRQI) ? 1 : 0;
  return r;
}

}  // namespace kerrow::sim::driver
