// linux-gpib's 488.2 routines in the simulator's libgpib.so.0, on the
// routines both faces share (gpib_calls.h), with linux-gpib's conventions
// for the results (linux_exports.cpp).
#define KERROW_GPIB_BUILDING 1
#include "sim/driver/linux_gpib.h"

#include <cstddef>

#include "sim/driver/call_trace.h"
#include "sim/driver/gpib_calls.h"
#include "sim/driver/linux_face.h"

namespace {

namespace driver = kerrow::sim::driver;
namespace trace = kerrow::sim::trace;
using driver::kBoardOnly;
using driver::Result;
using driver::Touch;
using driver::Unsupported;
using kerrow::sim::driver::linux_face::Args;
using kerrow::sim::driver::linux_face::Eot;
using kerrow::sim::driver::linux_face::Named;
using kerrow::sim::driver::linux_face::Newline;
using kerrow::sim::driver::linux_face::Traced;

}  // namespace

extern "C" {

void SendIFC(int board_desc) {
  Traced(Named("SendIFC", {board_desc}), Touch(board_desc, kBoardOnly));
}
void SendLLO(int board_desc) {
  Traced(Named("SendLLO", {board_desc}), Touch(board_desc, kBoardOnly));
}
void EnableLocal(int board_desc, const Addr4882_t*) {
  Traced(Named("EnableLocal", {board_desc}), Touch(board_desc, kBoardOnly));
}
void EnableRemote(int board_desc, const Addr4882_t*) {
  Traced(Named("EnableRemote", {board_desc}), Touch(board_desc, kBoardOnly));
}
void SetRWLS(int board_desc, const Addr4882_t*) {
  Traced(Named("SetRWLS", {board_desc}), Touch(board_desc, kBoardOnly));
}
void ResetSys(int board_desc, const Addr4882_t*) {
  Traced(Named("ResetSys", {board_desc}), Touch(board_desc, kBoardOnly));
}
void Trigger(int board_desc, Addr4882_t address) {
  Traced(Named("Trigger", {board_desc, address}), Touch(board_desc, kBoardOnly));
}
void TriggerList(int board_desc, const Addr4882_t*) {
  Traced(Named("TriggerList", {board_desc}), Touch(board_desc, kBoardOnly));
}

void FindLstn(int board_desc, const Addr4882_t padList[], Addr4882_t resultList[],
              int maxNumResults) {
  driver::Addresses found;
  const Result r =
      (padList == nullptr || resultList == nullptr)
          ? driver::FindListeners(board_desc, {}, -1, found)
          : driver::FindListeners(board_desc, driver::ListOf(padList), maxNumResults, found);
  for (std::size_t i = 0; i < found.size(); ++i) resultList[i] = found[i];
  Traced(Named("FindLstn", {board_desc, maxNumResults}), r);
}

void ReadStatusByte(int board_desc, Addr4882_t address, short* result) {
  Traced(Named("ReadStatusByte", {board_desc, address}),
         driver::ReadStatusByteOf(board_desc, address, result));
}

void AllSPoll(int board_desc, const Addr4882_t addressList[], short resultList[]) {
  Traced(Named("AllSPoll", {board_desc}),
         driver::PollAll(board_desc, driver::ListOf(addressList), resultList));
}

void AllSpoll(int board_desc, const Addr4882_t addressList[], short resultList[]) {
  AllSPoll(board_desc, addressList, resultList);
}

void FindRQS(int board_desc, const Addr4882_t addressList[], short* result) {
  Traced(Named("FindRQS", {board_desc}),
         driver::FindRequester(board_desc, driver::ListOf(addressList), result));
}

void DevClear(int board_desc, Addr4882_t address) {
  Traced(Named("DevClear", {board_desc, address}), driver::ClearDevice(board_desc, address));
}

void DevClearList(int board_desc, const Addr4882_t addressList[]) {
  Traced(Named("DevClearList", {board_desc}),
         driver::ClearDevices(board_desc, driver::ListOf(addressList)));
}

void Send(int board_desc, Addr4882_t address, const void* buffer, long count, int eot_mode) {
  const Result r =
      driver::SendTo(board_desc, address, buffer, count, Eot(eot_mode), Newline(eot_mode));
  Traced("Send(" + Args({board_desc, address}) + ", " + trace::Bytes(buffer, count) + ", " +
             Args({count, eot_mode}) + ")",
         r);
}

void SendList(int board_desc, const Addr4882_t addressList[], const void* buffer, long count,
              int eotmode) {
  Traced(Named("SendList", {board_desc, count, eotmode}),
         driver::SendToList(board_desc, driver::ListOf(addressList), buffer, count, Eot(eotmode),
                            Newline(eotmode)));
}

void Receive(int board_desc, Addr4882_t address, void* buffer, long count, int termination) {
  Traced(Named("Receive", {board_desc, address, count, termination}),
         driver::ReceiveFrom(board_desc, address, buffer, count, termination));
}

void SendSetup(int board_desc, const Addr4882_t addressList[]) {
  Traced(Named("SendSetup", {board_desc}),
         driver::SetUpListeners(board_desc, driver::ListOf(addressList)));
}

void SendDataBytes(int board_desc, const void* buffer, long count, int eotmode) {
  Traced(Named("SendDataBytes", {board_desc, count, eotmode}),
         driver::SendToSetUp(board_desc, buffer, count, Eot(eotmode), Newline(eotmode)));
}

void ReceiveSetup(int board_desc, Addr4882_t address) {
  Traced(Named("ReceiveSetup", {board_desc, address}), driver::SetUpTalker(board_desc, address));
}

void RcvRespMsg(int board_desc, void* buffer, long count, int termination) {
  Traced(Named("RcvRespMsg", {board_desc, count, termination}),
         driver::ReceiveFromSetUp(board_desc, buffer, count, termination));
}

void TestSRQ(int board_desc, short* result) {
  Traced(Named("TestSRQ", {board_desc}), driver::TestServiceRequest(board_desc, result));
}

void WaitSRQ(int board_desc, short* result) {
  Traced(Named("WaitSRQ", {board_desc}), driver::WaitServiceRequest(board_desc, result));
}

void PassControl(int board_desc, Addr4882_t address) {
  Traced(Named("PassControl", {board_desc, address}), Unsupported(board_desc, kBoardOnly));
}
void PPoll(int board_desc, short*) {
  Traced(Named("PPoll", {board_desc}), Unsupported(board_desc, kBoardOnly));
}
void PPollConfig(int board_desc, Addr4882_t address, int dataLine, int lineSense) {
  Traced(Named("PPollConfig", {board_desc, address, dataLine, lineSense}),
         Unsupported(board_desc, kBoardOnly));
}
void PPollUnconfig(int board_desc, const Addr4882_t*) {
  Traced(Named("PPollUnconfig", {board_desc}), Unsupported(board_desc, kBoardOnly));
}
void SendCmds(int board_desc, const void*, long count) {
  Traced(Named("SendCmds", {board_desc, count}), Unsupported(board_desc, kBoardOnly));
}
// A self-test needs "*TST?", which the Kerrow controller does not know.
void TestSys(int board_desc, const Addr4882_t*, short*) {
  Traced(Named("TestSys", {board_desc}), Unsupported(board_desc, kBoardOnly));
}

}  // extern "C"
