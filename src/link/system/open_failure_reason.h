#pragma once
// Why a driver library refused an open, told from its error code and count
// (iberr, ibcntl) in the terms of its family. Only the driver layer reads those two numbers.

#include <string>

#include "link/open_failure.h"

namespace kerrow::link {

// What lies on the machine beside linux-gpib's error, for the cases its
// codes alone do not tell apart: a missing configuration file and a missing
// device file both give EDVR with ENOENT; and linux-gpib 4.3 leaves no
// errno of the device file's open at all: after the open failed it asks the
// board's status through the descriptor it did not get, and ibcntl ends as
// that call's EBADF, whether the file was missing or closed to the user.
struct LinuxGpibFiles {
  // The board's device file, /dev/gpibN, exists.
  bool deviceFile = false;
  // ... and this user may open it for reading and writing.
  bool deviceFileOpenable = false;
  // The configuration file the library reads exists: the one IB_CONFIG
  // names, else gpib.conf in /etc or /usr/local/etc.
  bool configuration = false;
};

// linux-gpib 4.x: the kernel layer's errno in ibcntl after EDVR (EBADF when
// the device file did not open, see above); ECNF (4.3.7) for a configuration
// file it could not parse.
OpenFailure LinuxGpibOpenFailure(int iberr, long ibcntl, const LinuxGpibFiles& files);

// NI-488.2 (ni4882.dll, gpib-32.dll, NI's Linux libraries): ENEB for an
// interface not installed or configured at the index.
OpenFailure NiOpenFailure(int iberr);

// The files of board `board` as they are on this machine now.
LinuxGpibFiles LinuxGpibFilesOf(int board);

}  // namespace kerrow::link
