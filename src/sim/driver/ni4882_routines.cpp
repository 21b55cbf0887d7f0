// NI's 488.2 routines in the simulator's ni4882.dll, on the routines both
// faces share (gpib_calls.h), with NI's conventions for the results
// (ni4882_exports.cpp).
#define KERROW_NI4882_BUILDING 1
#include "sim/driver/ni4882_api.h"

#include <atomic>
#include <climits>
#include <cstdio>
#include <string>

#include "sim/bus/bus_address_windows.h"
#include "sim/driver/call_trace.h"
#include "sim/driver/gpib_calls.h"
#include "sim/driver/ni_face.h"

namespace {

namespace driver = kerrow::sim::driver;
namespace trace = kerrow::sim::trace;
using driver::kBoardOnly;
using driver::Result;
using driver::Touch;
using driver::Unsupported;
using kerrow::sim::driver::ni_face::Args;
using kerrow::sim::driver::ni_face::Count;
using kerrow::sim::driver::ni_face::Eot;
using kerrow::sim::driver::ni_face::Named;
using kerrow::sim::driver::ni_face::Newline;
using kerrow::sim::driver::ni_face::Traced;

}  // namespace

extern "C" {

void KERROW_NI488CC SendIFC(int board) {
  Traced(Named("SendIFC", {board}), Touch(board, kBoardOnly));
}
void KERROW_NI488CC SendLLO(int board) {
  Traced(Named("SendLLO", {board}), Touch(board, kBoardOnly));
}
void KERROW_NI488CC EnableLocal(int board, const Addr4882_t*) {
  Traced(Named("EnableLocal", {board}), Touch(board, kBoardOnly));
}
void KERROW_NI488CC EnableRemote(int board, const Addr4882_t*) {
  Traced(Named("EnableRemote", {board}), Touch(board, kBoardOnly));
}
void KERROW_NI488CC SetRWLS(int board, const Addr4882_t*) {
  Traced(Named("SetRWLS", {board}), Touch(board, kBoardOnly));
}
void KERROW_NI488CC ResetSys(int board, const Addr4882_t*) {
  Traced(Named("ResetSys", {board}), Touch(board, kBoardOnly));
}
void KERROW_NI488CC Trigger(int board, Addr4882_t addr) {
  Traced(Named("Trigger", {board, static_cast<unsigned short>(addr)}), Touch(board, kBoardOnly));
}
void KERROW_NI488CC TriggerList(int board, const Addr4882_t*) {
  Traced(Named("TriggerList", {board}), Touch(board, kBoardOnly));
}

void KERROW_NI488CC FindLstn(int board, const Addr4882_t* addrlist, Addr4882_t* results,
                             size_t limit) {
  driver::Addresses found;
  const Result r =
      (addrlist == nullptr || results == nullptr)
          ? driver::FindListeners(board, {}, -1, found)
          : driver::FindListeners(board, driver::ListOf(addrlist), Count(limit), found);
  for (std::size_t i = 0; i < found.size(); ++i) results[i] = static_cast<Addr4882_t>(found[i]);
  Traced(Named("FindLstn", {board, Count(limit)}), r);
}

void KERROW_NI488CC ReadStatusByte(int board, Addr4882_t addr, short* result) {
  const auto a = static_cast<driver::Address>(addr);
  Traced(Named("ReadStatusByte", {board, a}), driver::ReadStatusByteOf(board, a, result));
}

void KERROW_NI488CC AllSpoll(int board, const Addr4882_t* addrlist, short* results) {
  Traced(Named("AllSpoll", {board}), driver::PollAll(board, driver::ListOf(addrlist), results));
}

void KERROW_NI488CC FindRQS(int board, const Addr4882_t* addrlist, short* dev_stat) {
  Traced(Named("FindRQS", {board}),
         driver::FindRequester(board, driver::ListOf(addrlist), dev_stat));
}

void KERROW_NI488CC DevClear(int board, Addr4882_t addr) {
  const auto a = static_cast<driver::Address>(addr);
  Traced(Named("DevClear", {board, a}), driver::ClearDevice(board, a));
}

void KERROW_NI488CC DevClearList(int board, const Addr4882_t* addrlist) {
  Traced(Named("DevClearList", {board}), driver::ClearDevices(board, driver::ListOf(addrlist)));
}

void KERROW_NI488CC Send(int board, Addr4882_t addr, const void* buffer, size_t cnt, int eot_mode) {
  const auto a = static_cast<driver::Address>(addr);
  const Result r = driver::SendTo(board, a, buffer, Count(cnt), Eot(eot_mode), Newline(eot_mode));
  Traced(
      "Send(" + Args({board, a}) + ", " +
          (buffer != nullptr && cnt <= 256 ? trace::Bytes(buffer, static_cast<long>(cnt)) : "...") +
          ", " + Args({Count(cnt), eot_mode}) + ")",
      r);
}

void KERROW_NI488CC SendList(int board, const Addr4882_t* addrlist, const void* buffer, size_t cnt,
                             int eot_mode) {
  Traced(Named("SendList", {board, Count(cnt), eot_mode}),
         driver::SendToList(board, driver::ListOf(addrlist), buffer, Count(cnt), Eot(eot_mode),
                            Newline(eot_mode)));
}

void KERROW_NI488CC Receive(int board, Addr4882_t addr, void* buffer, size_t cnt, int termination) {
  const auto a = static_cast<driver::Address>(addr);
  Traced(Named("Receive", {board, a, Count(cnt), termination}),
         driver::ReceiveFrom(board, a, buffer, Count(cnt), termination));
}

void KERROW_NI488CC SendSetup(int board, const Addr4882_t* addrlist) {
  Traced(Named("SendSetup", {board}), driver::SetUpListeners(board, driver::ListOf(addrlist)));
}

void KERROW_NI488CC SendDataBytes(int board, const void* buffer, size_t cnt, int eot_mode) {
  Traced(Named("SendDataBytes", {board, Count(cnt), eot_mode}),
         driver::SendToSetUp(board, buffer, Count(cnt), Eot(eot_mode), Newline(eot_mode)));
}

void KERROW_NI488CC ReceiveSetup(int board, Addr4882_t addr) {
  const auto a = static_cast<driver::Address>(addr);
  Traced(Named("ReceiveSetup", {board, a}), driver::SetUpTalker(board, a));
}

void KERROW_NI488CC RcvRespMsg(int board, void* buffer, size_t cnt, int termination) {
  Traced(Named("RcvRespMsg", {board, Count(cnt), termination}),
         driver::ReceiveFromSetUp(board, buffer, Count(cnt), termination));
}

void KERROW_NI488CC TestSRQ(int board, short* result) {
  Traced(Named("TestSRQ", {board}), driver::TestServiceRequest(board, result));
}

void KERROW_NI488CC WaitSRQ(int board, short* result) {
  Traced(Named("WaitSRQ", {board}), driver::WaitServiceRequest(board, result));
}

void KERROW_NI488CC PassControl(int board, Addr4882_t addr) {
  Traced(Named("PassControl", {board, static_cast<unsigned short>(addr)}),
         Unsupported(board, kBoardOnly));
}
void KERROW_NI488CC PPoll(int board, short*) {
  Traced(Named("PPoll", {board}), Unsupported(board, kBoardOnly));
}
void KERROW_NI488CC PPollConfig(int board, Addr4882_t addr, int dataLine, int lineSense) {
  Traced(Named("PPollConfig", {board, static_cast<unsigned short>(addr), dataLine, lineSense}),
         Unsupported(board, kBoardOnly));
}
void KERROW_NI488CC PPollUnconfig(int board, const Addr4882_t*) {
  Traced(Named("PPollUnconfig", {board}), Unsupported(board, kBoardOnly));
}
void KERROW_NI488CC SendCmds(int board, const void*, size_t cnt) {
  Traced(Named("SendCmds", {board, Count(cnt)}), Unsupported(board, kBoardOnly));
}
// A self-test needs "*TST?", which the Kerrow controller does not know.
void KERROW_NI488CC TestSys(int board, const Addr4882_t*, short*) {
  Traced(Named("TestSys", {board}), Unsupported(board, kBoardOnly));
}

}  // extern "C"
