/*
 * Words the cause of a failed open as one English line. The board number becomes text once and
 * then goes into the opening and the remedy, so both speak of the same board. An unexplained
 * failure yields an empty string, as there is no cause or remedy to name.
 */
#include "link/open_failure.h"

#include <string>

namespace kerrow::link {

std::string OpenFailureLine(OpenFailure failure, int board) {
  const std::string n = std::to_string(board);
  const std::string opening = "kerrow: cannot open GPIB board " + n + ": ";
  // Without a default label, a compiler that checks switches over enumerations can report a new
  // cause that has no text. The return after the switch covers values outside the enumeration.
  switch (failure) {
    case OpenFailure::kUnexplained:
      return {};
    case OpenFailure::kNoDeviceFile:
      return opening + "no device file /dev/gpib" + n +
             "; load the board's linux-gpib kernel module, then run 'sudo gpib_config --minor " +
             n + "'.";
    case OpenFailure::kDeviceFileDenied:
      return opening + "/dev/gpib" + n +
             " may not be opened by this user; add the user to the group gpib ('sudo groupadd "
             "gpib' if it does not exist, then 'sudo usermod -aG gpib $USER') and log in again.";
    case OpenFailure::kNoConfiguration:
      return opening +
             "linux-gpib's configuration file /etc/gpib.conf (or the file IB_CONFIG names) is "
             "missing or unreadable; edit the template linux-gpib's 'make install' wrote for "
             "your board, then run 'sudo gpib_config --minor " +
             n + "'.";
    case OpenFailure::kBoardNotConfigured:
      return opening + "no board is configured on /dev/gpib" + n +
             "; run 'sudo gpib_config --minor " + n + "' (it reads the board from /etc/gpib.conf).";
    case OpenFailure::kNoInterface:
      return opening + "no GPIB interface is installed or configured as GPIB" + n +
             "; check the board in NI MAX (Measurement & Automation Explorer).";
  }
  return {};
}

}  // namespace kerrow::link
