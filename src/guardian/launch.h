#pragma once
// Starting the panel's guardian (kerrow-control-guardian) and talking to it.
//
// The guardian is started as a child of the panel with one end of a
// connection that only the two of them hold (a socket pair on POSIX, an
// anonymous pipe on Windows), never a name anyone could connect to: the
// panel's end closes when the panel's process ends, however it ends, and the
// guardian sees that at once. It is found beside the panel's own executable
// at a path fixed at build time (KERROW_GUARDIAN_RELATIVE_PATH), never
// through PATH.

#include <iosfwd>
#include <memory>
#include <string>

#include "link/guardian_link.h"

namespace kerrow::guardian {

// How the guardian reaches the panel's controller.
enum class Reach {
  // Through the system's NI-488.2 compatible library, as kerrow-control.
  SystemDriver,
  // Not at all: kerrow-control-sim's controller lives inside the panel and
  // ends or freezes with it.
  None,
};

// Standard input, output and error open (on /dev/null where one was closed
// when the program was started), so that no connection, file or socket the
// program opens later lands on one of them, where the guardian's start (or
// anything written to standard error) would take it for the standard one.
// Nothing to do on Windows. Called first of all.
void OpenStandardDescriptors();

// The guardian beside the running program, as installed or built.
std::string GuardianExecutable();

// Starts the guardian at `executable`. Always returns a link: when the
// guardian cannot be started, one line on `diagnostics` says so and the link
// does nothing. A link whose guardian has ended starts a new one at its next
// Arm. Destroying the link ends the connection: the guardian then ends.
std::unique_ptr<link::GuardianLink> StartGuardian(const std::string& executable, Reach reach,
                                                  std::ostream& diagnostics);

}  // namespace kerrow::guardian
