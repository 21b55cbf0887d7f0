#include "link/system/open_failure_reason.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "link/gpib_driver.h"

namespace kerrow::link {

namespace {

// linux-gpib 4.3.7's code for a configuration file it could not parse.
constexpr int kLinuxGpibECNF = 17;

// Where linux-gpib looks for its configuration when IB_CONFIG names none:
// $(sysconfdir)/gpib.conf, /etc as its instructions configure it, or the
// default prefix's /usr/local/etc.
const char* const kConfigurationFiles[] = {"/etc/gpib.conf", "/usr/local/etc/gpib.conf"};

// The errno values as linux-gpib's kernel layer gives them. Spelled out, not
// taken from <cerrno>: the numbers are Linux's whatever the system this
// program was built for (mingw's differ for some).
constexpr long kENOENT = 2;
constexpr long kEPERM = 1;
constexpr long kEBADF = 9;
constexpr long kEACCES = 13;
constexpr long kENXIO = 6;
constexpr long kENODEV = 19;

bool IsFile(const std::filesystem::path& path) {
  std::error_code ignored;
  return std::filesystem::exists(path, ignored);
}

}  // namespace

OpenFailure LinuxGpibOpenFailure(int iberr, long ibcntl, const LinuxGpibFiles& files) {
  if (iberr == kLinuxGpibECNF) return OpenFailure::kNoConfiguration;
  if (iberr != err::EDVR) return OpenFailure::kUnexplained;
  switch (ibcntl) {
    case kENOENT:
      // The library reads its configuration before it opens the device
      // file: a device file that is there was never the one missing.
      if (files.deviceFile || !files.configuration) return OpenFailure::kNoConfiguration;
      return OpenFailure::kNoDeviceFile;
    case kEACCES:
    case kEPERM:
      return OpenFailure::kDeviceFileDenied;
    case kEBADF:
      // The device file did not open: the file tells why.
      if (!files.deviceFile) return OpenFailure::kNoDeviceFile;
      if (!files.deviceFileOpenable) return OpenFailure::kDeviceFileDenied;
      return OpenFailure::kUnexplained;
    case kENODEV:
    case kENXIO:
      return OpenFailure::kBoardNotConfigured;
    default:
      return OpenFailure::kUnexplained;
  }
}

OpenFailure NiOpenFailure(int iberr) {
  return iberr == err::ENEB ? OpenFailure::kNoInterface : OpenFailure::kUnexplained;
}

LinuxGpibFiles LinuxGpibFilesOf(int board) {
  LinuxGpibFiles files;
  const std::string deviceFile = "/dev/gpib" + std::to_string(board);
  files.deviceFile = IsFile(deviceFile);
#ifndef _WIN32
  files.deviceFileOpenable = files.deviceFile && ::access(deviceFile.c_str(), R_OK | W_OK) == 0;
#endif
  if (const char* named = std::getenv("IB_CONFIG"); named != nullptr && named[0] != '\0') {
    files.configuration = IsFile(named);
  } else {
    for (const char* place : kConfigurationFiles) files.configuration |= IsFile(place);
  }
  return files;
}

}  // namespace kerrow::link
