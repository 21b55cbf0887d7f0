#pragma once
// The programs' command line. The panel takes no settings: the command line
// only asks for --help or --version, or carries the toolkit's own options
// (-platform NAME, -style NAME, -display NAME...), which stay the toolkit's.
// Anything else is a mistake, answered with a one-line usage message and
// status 2 rather than silently ignored.
//
// Plain C++, read before the toolkit starts, so that --help and --version
// answer with no display at all (packaging tools and help2man run without
// one).

#include <optional>
#include <ostream>
#include <string>

namespace kerrow::app {

// What --help and --version say about one of the programs.
struct ProgramDescription {
  const char* name;     // the command, as in the usage line and in --version
  const char* purpose;  // the paragraphs of --help after the usage line
};

enum class CommandLineRequest { kRunPanel, kHelp, kVersion, kMistake };

struct CommandLineReading {
  CommandLineRequest request = CommandLineRequest::kRunPanel;
  std::string culprit;      // a mistake: the argument as given
  bool lacksValue = false;  // a mistake: a toolkit option that ends the line
};

// Exit statuses of a command line answered without running the panel.
inline constexpr int kExitAnswered = 0;
inline constexpr int kExitWriteError = 1;
inline constexpr int kExitUsage = 2;

// Reads argv[1] to argv[argc - 1] in order; the first --help, --version or
// mistake decides, as with GNU programs. A toolkit option's value is the
// toolkit's, even when it reads like one of ours.
CommandLineReading ReadCommandLine(int argc, const char* const argv[]);

// Answers --help and --version on `out` and a mistake on `err`. Returns the
// exit status when the program ends here; nothing when the panel is to run.
std::optional<int> AnswerCommandLine(const ProgramDescription& program, int argc,
                                     const char* const argv[], std::ostream& out,
                                     std::ostream& err);

}  // namespace kerrow::app
