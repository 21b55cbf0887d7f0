/*
 * Walks a fixed list of library names, opens each through the platform's loader and hands it to
 * the binder of its call family; the first that binds becomes the driver. Each failure adds its
 * reason to one growing text, printed only after the whole list has failed. The caller then gets
 * an AbsentDriver, so the driver pointer is set either way.
 */
#include "link/system/system_driver.h"

#include <memory>
#include <ostream>
#include <string>
#include <utility>

#include "link/system/absent_driver.h"
#include "link/system/driver_calls.h"
#include "link/system/library_driver.h"
#include "link/system/no_driver_advice.h"
#include "link/system/shared_library.h"

namespace kerrow::link {

namespace {

using Binder = std::unique_ptr<GpibDriver> (*)(SharedLibrary library, std::string& missingCalls);

struct Candidate {
  const char* fileName;
  Binder bind;
};

// In order of preference; each with the declarations of its own family.
#ifdef _WIN32
const Candidate kCandidates[] = {
    {"ni4882.dll", &LibraryDriver<calls::Ni4882>::Bind},
    {"gpib-32.dll", &LibraryDriver<calls::LegacyNi>::Bind},
};
#else
const Candidate kCandidates[] = {
    {"libgpib.so.0", &LibraryDriver<calls::LinuxGpib>::Bind},
    {"libni4882.so", &LibraryDriver<calls::Ni4882>::Bind},
    {"libgpibapi.so", &LibraryDriver<calls::LegacyNi>::Bind},
};
#endif

}  // namespace

SystemDriver FindSystemDriver(std::ostream& diagnostics, const std::string& advice) {
  std::string tried;
  for (const Candidate& candidate : kCandidates) {
    std::string reason;
    SharedLibrary library = SharedLibrary::Open(candidate.fileName, reason);
    if (library.IsLoaded()) {
      std::string missing;
      // The binder takes the library by value, so the local one is empty from here on, even when
      // binding fails.
      if (auto driver = candidate.bind(std::move(library), missing)) {
        return {std::move(driver), true};
      }
      // A library without one of the calls is not the driver we know; the
      // next candidate may still be.
      reason = "has no " + missing;
    }
    tried += tried.empty() ? "" : ", ";
    tried += std::string(candidate.fileName) + " (" + reason + ")";
  }
  diagnostics << "kerrow: no usable GPIB driver library; tried " << tried << ". " << advice << '\n';
  return {std::make_unique<AbsentDriver>(), false};
}

// Drops the libraryLoaded flag: a caller that must know whether a real library was found has to
// use FindSystemDriver.
std::unique_ptr<GpibDriver> LoadSystemDriver(std::ostream& diagnostics) {
  return FindSystemDriver(diagnostics,
                          EnglishAdvice(FindingsFor(Installation::kUnknown, kThisSystem, {})))
      .driver;
}

}  // namespace kerrow::link
