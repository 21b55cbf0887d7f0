#pragma once
// The system's NI-488.2 compatible GPIB library, found and loaded at run time.

#include <iosfwd>
#include <memory>
#include <string>

#include "link/gpib_driver.h"

namespace kerrow::link {

// Loads the first usable driver library by its standard file name, through
// the platform's loader and its search path only (never the working
// directory). Linux: libgpib.so.0 (linux-gpib), then libni4882.so and
// libgpibapi.so (NI-488.2 for Linux, current and older). Windows: ni4882.dll,
// then gpib-32.dll.
//
// Always gives a driver. When no library loads, or none offers all the
// calls, the driver fails every call with ERR and iberr EDVR (ibdev gives
// handle -1), and one line on `diagnostics` names the files tried and why
// each was unusable, then `advice`: where a driver comes from and how to try
// the panel without hardware (no_driver_advice.h).
struct SystemDriver {
  std::unique_ptr<GpibDriver> driver;
  // False when the driver is the one that fails every call.
  bool libraryLoaded = false;
};
SystemDriver FindSystemDriver(std::ostream& diagnostics, const std::string& advice);

// The same with the advice for a program whose installation is unknown.
std::unique_ptr<GpibDriver> LoadSystemDriver(std::ostream& diagnostics);

}  // namespace kerrow::link
