#pragma once
// Why the driver refused to open a device, as far as it can tell. The
// driver layer reads its library's error code and count and says which of
// these it was; the window words it for the operator, and the line on
// standard error says it in English.

#include <string>

namespace kerrow::link {

enum class OpenFailure {
  // Nothing the driver can tell: a board it does not know, an address it
  // refused, or a driver that reports no more than that the open failed.
  kUnexplained,
  // linux-gpib: no device file /dev/gpibN (the kernel module is not loaded).
  kNoDeviceFile,
  // linux-gpib: the device file is there, but this user may not open it
  // (not in the group the device file belongs to, gpib).
  kDeviceFileDenied,
  // linux-gpib: its configuration file (gpib.conf) is missing or unreadable.
  kNoConfiguration,
  // linux-gpib: the device file opens, but no board was configured on it
  // (gpib_config not run for it).
  kBoardNotConfigured,
  // NI-488.2: no GPIB interface installed or configured at that board index.
  kNoInterface,
};

// The line on standard error for an explained failure at board `board`: the
// cause and the remedy, without a line break. Empty for kUnexplained.
std::string OpenFailureLine(OpenFailure failure, int board);

}  // namespace kerrow::link
