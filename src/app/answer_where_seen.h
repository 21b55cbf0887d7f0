#pragma once
// The answers to --help and --version and the usage message, where the
// person who asked sees them. Standard output and error on Linux. The
// Windows programs have no console of their own (they are GUI programs, so
// that starting one opens no console window): there the answers go to
// standard handles given by whoever started the program (a redirection),
// else to the console of the command prompt that started it, else into a
// message box.

#include <optional>

#include "app/command_line.h"

namespace kerrow::app {

// As AnswerCommandLine: the exit status when the program ends here, nothing
// when the panel is to run.
std::optional<int> AnswerCommandLineWhereSeen(const ProgramDescription& program, int argc,
                                              const char* const argv[]);

}  // namespace kerrow::app
