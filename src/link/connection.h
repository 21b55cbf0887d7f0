#pragma once
// The one connection to the controller: open, close, send a command line,
// read a reply as text or as 16-bit words; and the service-request handling
// (clearing old requests, awaiting the end of a motion).

#include <cstddef>
#include <cstdint>
#include <string>

#include "link/gpib_driver.h"
#include "link/panel_hooks.h"

namespace kerrow::link {

// Fixed texts that the connection writes into the status box.
inline constexpr const char* kConnectError = "GPIB接続エラー";
inline constexpr const char* kNoDevice = "デバイスが見つかりません";

class Connection {
 public:
  Connection(GpibDriver& driver, StatusDisplay& status, Sleeper& sleeper);

  // Takes any open device offline, then opens (iBoard, iAddress) and probes
  // for a listener there. On failure the status box shows why and no device
  // is open.
  void OpenDevice(std::int16_t iBoard, std::int16_t iAddress);
  void CloseDevice();

  // Sends sCommand with carriage return and line feed appended.
  bool SendCommand(std::string sCommand);
  // Reads one text reply; on success sReply is the 256-character buffer.
  bool ReceiveString(std::string& sReply);
  // Reads iCount bytes into iWords, byte 2k the low byte of word k. Never
  // stores more than the words can hold.
  bool ReceiveWords(std::int16_t* iWords, std::size_t wordCapacity, std::int32_t iCount);

  // Polls the controller until it reports nothing more (bounded).
  void ClearSrq();
  // Waits until the controller requests service, Stop is requested or the
  // board test fails, running the window's events meanwhile.
  void WaitMoveEnd(WaitHost& host);

  std::int16_t hDevice() const { return hDevice_; }

 private:
  // One serial poll; the status byte keeps the last answered poll's byte
  // when the poll fails.
  IbStatus Poll(std::int16_t& iStatus);

  GpibDriver& driver_;
  StatusDisplay& status_;
  Sleeper& sleeper_;
  std::int16_t hDevice_ = 0;
  std::uint8_t lastAnsweredPoll_ = 0;
};

}  // namespace kerrow::link
