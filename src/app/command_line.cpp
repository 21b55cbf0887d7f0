#include "app/command_line.h"

#include <cstring>

#include "app/version.h"

namespace kerrow::app {

namespace {

struct ToolkitOption {
  const char* name;  // without its leading dash
  bool takesValue;   // the next argument is its value
};

// The options that Qt 6 takes out of the command line for itself: those of
// QGuiApplication and QApplication, and those of its X11 platform plugin.
// Qt also accepts each of them with two dashes, and -style, -stylesheet and
// -qmljsdebugger with their value after "=".
constexpr ToolkitOption kToolkitOptions[] = {
    {"platform", true},
    {"platformpluginpath", true},
    {"platformtheme", true},
    {"plugin", true},
    {"qwindowgeometry", true},
    {"qwindowicon", true},
    {"qwindowtitle", true},
    {"session", true},
    {"style", true},
    {"stylesheet", true},
    {"reverse", false},
    {"widgetcount", false},
    {"testability", false},
    // X11
    {"display", true},
    {"name", true},
    {"geometry", true},
    {"title", true},
    {"icon", true},
    {"visual", true},
    {"nograb", false},
    {"dograb", false},
};

constexpr const char* kValueAfterEquals[] = {"style=", "stylesheet=", "qmljsdebugger="};

const ToolkitOption* FindToolkitOption(const char* argument) {
  if (argument[0] != '-') {
    return nullptr;
  }
  // "-name" or "--name"
  const char* name = argument + (argument[1] == '-' ? 2 : 1);
  for (const ToolkitOption& option : kToolkitOptions) {
    if (std::strcmp(name, option.name) == 0) {
      return &option;
    }
  }
  return nullptr;
}

bool IsToolkitOptionWithItsValue(const char* argument) {
  if (argument[0] != '-') {
    return false;
  }
  const char* name = argument + (argument[1] == '-' ? 2 : 1);
  for (const char* prefix : kValueAfterEquals) {
    if (std::strncmp(name, prefix, std::strlen(prefix)) == 0) {
      return true;
    }
  }
  return false;
}

CommandLineReading Mistake(const char* argument, bool lacksValue = false) {
  return {CommandLineRequest::kMistake, argument, lacksValue};
}

// An argument quoted in the one-line message: control characters would
// break the line or reach the terminal as commands.
std::string Printable(const std::string& text) {
  std::string shown;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    shown += byte < 0x20 || byte == 0x7f ? '?' : c;
  }
  return shown;
}

void WriteHelp(const ProgramDescription& program, std::ostream& out) {
  out << "Usage: " << program.name << " [--help | --version] [toolkit options]\n"
      << "\n"
      << program.purpose << "\n"
      << "\n"
      << "Options:\n"
      << "  --help     print this help and exit\n"
      << "  --version  print the version and exit\n"
      << "\n"
      << "The panel has no settings of its own: every run starts from the same\n"
      << "defaults. The options of its toolkit, Qt, such as -platform NAME,\n"
      << "-style NAME or -display DISPLAY, are passed on to it.\n"
      << "\n"
      << "Exit status: 0 once the window has closed, and after --help or --version;\n"
      << "2 for an argument that is none of these.\n"
      << "\n"
      << "The manual page tells more: man " << program.name << "\n";
}

void WriteVersion(const ProgramDescription& program, std::ostream& out) {
  out << program.name << " (Kerrow Control) " << kVersion << "\n"
      << "Copyright (c) 2026 The Kerrow Control developers\n"
      << "License: MIT. This is free software: you are free to change and\n"
      << "redistribute it. There is NO WARRANTY, to the extent permitted by law.\n";
}

}  // namespace

CommandLineReading ReadCommandLine(int argc, const char* const argv[]) {
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    if (std::strcmp(argument, "--help") == 0) {
      return {CommandLineRequest::kHelp, {}};
    }
    if (std::strcmp(argument, "--version") == 0) {
      return {CommandLineRequest::kVersion, {}};
    }
    if (std::strcmp(argument, "--") == 0) {
      // The end of the options; the panel takes no other arguments.
      if (i + 1 < argc) {
        return Mistake(argv[i + 1]);
      }
      break;
    }
    if (IsToolkitOptionWithItsValue(argument)) {
      continue;
    }
    if (const ToolkitOption* option = FindToolkitOption(argument)) {
      if (option->takesValue) {
        if (i + 1 >= argc) {
          return Mistake(argument, /*lacksValue=*/true);
        }
        ++i;
      }
      continue;
    }
    return Mistake(argument);
  }
  return {};
}

std::optional<int> AnswerCommandLine(const ProgramDescription& program, int argc,
                                     const char* const argv[], std::ostream& out,
                                     std::ostream& err) {
  const CommandLineReading reading = ReadCommandLine(argc, argv);
  switch (reading.request) {
    case CommandLineRequest::kRunPanel:
      return std::nullopt;
    case CommandLineRequest::kMistake:
      err << program.name << ": "
          << (reading.lacksValue ? "no value after '" : "unknown argument '")
          << Printable(reading.culprit) << "'; usage: " << program.name
          << " [--help | --version] [toolkit options]\n";
      return kExitUsage;
    case CommandLineRequest::kHelp:
      WriteHelp(program, out);
      break;
    case CommandLineRequest::kVersion:
      WriteVersion(program, out);
      break;
  }
  // A help text lost on a full disk or a closed pipe is a failure, as with
  // GNU programs, not a success.
  out.flush();
  if (!out) {
    err << program.name << ": write error on standard output\n";
    return kExitWriteError;
  }
  return kExitAnswered;
}

}  // namespace kerrow::app
