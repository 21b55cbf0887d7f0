// The programs' command line: what is ours (--help, --version), what is the
// toolkit's and passes untouched, and what is a mistake; and what each answer
// writes where, with which exit status.

#include "app/command_line.h"

#include <gtest/gtest.h>

#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "app/version.h"

namespace kerrow::app {
namespace {

using Request = CommandLineRequest;

// argv as main receives it, with the program's name first.
struct Argv {
  // The program's name takes index 0, so {"--help"} gives argc() 2 with the option at index 1. The
  // vector keeps pointers and not copies of the text, so the strings must outlive this object; the
  // string literals used here do.
  explicit Argv(std::vector<const char*> arguments) : pointers{"kerrow-test"} {
    pointers.insert(pointers.end(), arguments.begin(), arguments.end());
  }
  int argc() const { return static_cast<int>(pointers.size()); }
  // No null pointer follows the last argument, unlike the argv that main receives, so code reading
  // this array has to stop at argc().
  const char* const* argv() const { return pointers.data(); }
  std::vector<const char*> pointers;
};

// One command line and the reading expected of it. The last two fields count for Request::kMistake
// alone; the other rows fill them with "" and false, and the test does not compare them.
struct ReadingCase {
  const char* what;
  std::vector<const char*> arguments;
  Request request;
  // The argument exactly as it was typed, with any '=' part: "-platform=offscreen" is expected
  // back whole, not cut to "-platform".
  const char* culprit;  // for a mistake
  // Tells a known toolkit option at the end of the line, such as "-platform" alone, from an
  // argument that is not accepted at all.
  bool lacksValue;
};

// The rows fix a reading from left to right in which the first request or mistake decides. An
// option that takes a value consumes the next argument whatever it looks like: {"-platform",
// "--help"} runs the panel, while {"-platform", "offscreen", "--version"} uses up "offscreen" and
// then finds the version request.
const ReadingCase kReadingCases[] = {
    {"no arguments: the panel runs as always", {}, Request::kRunPanel, "", false},
    {"help", {"--help"}, Request::kHelp, "", false},
    {"version", {"--version"}, Request::kVersion, "", false},
    {"the first request decides", {"--help", "--version"}, Request::kHelp, "", false},
    {"a request before a mistake", {"--version", "--bogus"}, Request::kVersion, "", false},
    {"a mistake before a request", {"--bogus", "--help"}, Request::kMistake, "--bogus", false},
    {"toolkit options with their values",
     {"-platform", "offscreen", "-style", "fusion", "-reverse"},
     Request::kRunPanel,
     "",
     false},
    {"toolkit options with two dashes",
     {"--platform", "offscreen", "--reverse"},
     Request::kRunPanel,
     "",
     false},
    {"toolkit values after '='",
     {"-style=fusion", "--stylesheet=panel.qss", "-qmljsdebugger=port:1234"},
     Request::kRunPanel,
     "",
     false},
    {"X11 options",
     {"-display", ":1", "-geometry", "640x480", "-name", "lab", "-nograb"},
     Request::kRunPanel,
     "",
     false},
    {"a toolkit option's value is the toolkit's",
     {"-platform", "--help"},
     Request::kRunPanel,
     "",
     false},
    {"a toolkit option with a request after it",
     {"-platform", "offscreen", "--version"},
     Request::kVersion,
     "",
     false},
    {"a toolkit option ending the line", {"-platform"}, Request::kMistake, "-platform", true},
    {"a toolkit option ending the line after others",
     {"-reverse", "-style"},
     Request::kMistake,
     "-style",
     true},
    {"'=' where the toolkit takes none",
     {"-platform=offscreen"},
     Request::kMistake,
     "-platform=offscreen",
     false},
    {"a word", {"lab7"}, Request::kMistake, "lab7", false},
    {"a short help option", {"-h"}, Request::kMistake, "-h", false},
    {"help with one dash", {"-help"}, Request::kMistake, "-help", false},
    {"no abbreviations", {"--vers"}, Request::kMistake, "--vers", false},
    {"more than our option", {"--helpme"}, Request::kMistake, "--helpme", false},
    {"three dashes", {"---platform", "xcb"}, Request::kMistake, "---platform", false},
    {"an empty argument", {""}, Request::kMistake, "", false},
    {"the end of the options alone", {"--"}, Request::kRunPanel, "", false},
    {"after the end of the options", {"--", "--help"}, Request::kMistake, "--help", false},
    {"an operand after toolkit options",
     {"-reverse", "--", "lab7"},
     Request::kMistake,
     "lab7",
     false},
};

TEST(CommandLineTest, ReadsEachArgumentAsOursTheToolkitsOrAMistake) {
  for (const ReadingCase& c : kReadingCases) {
    // All rows share the same expectations below, so the trace is what tells which row failed.
    SCOPED_TRACE(c.what);
    const Argv line(c.arguments);
    const CommandLineReading reading = ReadCommandLine(line.argc(), line.argv());
    EXPECT_EQ(reading.request, c.request);
    if (c.request == Request::kMistake) {
      EXPECT_EQ(reading.culprit, c.culprit);
      EXPECT_EQ(reading.lacksValue, c.lacksValue);
    }
  }
}

// The line break in the description is deliberate: the help test expects both lines to appear
// unchanged after the usage line.
constexpr ProgramDescription kProgram{"kerrow-test", "A panel for the tests.\nSecond line."};

// What one call of AnswerCommandLine left behind. An empty status means the program should go on
// and run the panel, which differs from 0, where it has answered and ends successfully.
struct Answer {
  std::optional<int> status;
  std::string out;
  std::string err;
};

// Runs AnswerCommandLine with string streams in place of the two standard ones, so that a test can
// check both what was written and that the other stream stayed empty.
Answer AnswerOf(std::vector<const char*> arguments) {
  const Argv line(std::move(arguments));
  std::ostringstream out;
  std::ostringstream err;
  Answer answer;
  answer.status = AnswerCommandLine(kProgram, line.argc(), line.argv(), out, err);
  answer.out = out.str();
  answer.err = err.str();
  return answer;
}

TEST(CommandLineTest, RunningThePanelWritesNothing) {
  const Answer answer = AnswerOf({"-platform", "offscreen"});
  EXPECT_FALSE(answer.status.has_value());
  EXPECT_EQ(answer.out, "");
  EXPECT_EQ(answer.err, "");
}

TEST(CommandLineTest, HelpGoesToStandardOutputWithStatusZero) {
  const Answer answer = AnswerOf({"--help"});
  EXPECT_EQ(answer.status, 0);
  EXPECT_EQ(answer.err, "");
  const std::string& help = answer.out;
  // rfind with position 0 can match at the very start and nowhere else, so a result of 0 means
  // that the help begins with this text.
  EXPECT_EQ(help.rfind("Usage: kerrow-test [--help | --version] [toolkit options]\n\n"
                       "A panel for the tests.\nSecond line.\n",
                       0),
            0u)
      << help;
  // The usage line also contains "--help", so the line break and the two spaces before it tie the
  // match to the option's own entry.
  EXPECT_NE(help.find("\n  --help "), std::string::npos) << help;
  EXPECT_NE(help.find("\n  --version "), std::string::npos) << help;
  EXPECT_NE(help.find("-platform NAME"), std::string::npos) << help;
  EXPECT_NE(help.find("man kerrow-test\n"), std::string::npos) << help;
  // help2man and terminals: no line wider than 80 columns (the texts are
  // ASCII but for quoted window captions).
  std::istringstream lines(help);
  for (std::string line; std::getline(lines, line);) {
    // size() counts bytes, so a multi-byte character in a quoted caption counts more than once,
    // and getline has already removed the line break.
    EXPECT_LE(line.size(), 80u) << line;
  }
}

// MAJOR.MINOR.PATCH, each a run of digits.
bool LooksLikeVersion(const std::string& text) {
  int parts = 0;
  std::size_t digits = 0;
  // The added "." closes the last part, so every part is counted in the same branch: "1.20.3" is
  // read as "1.20.3." and gives 3. An empty text becomes "." and fails at once, since no digit
  // precedes the dot; "1..2" fails at its second dot for the same reason.
  for (const char c : text + ".") {
    if (c >= '0' && c <= '9') {
      ++digits;
    } else if (c == '.' && digits > 0) {
      ++parts;
      digits = 0;
    } else {
      return false;
    }
  }
  // Catches a wrong number of parts, which the loop lets through: "1.2" gives 2.
  return parts == 3;
}

TEST(CommandLineTest, VersionNamesProgramPackageAndTheProjectsVersion) {
  const Answer answer = AnswerOf({"--version"});
  EXPECT_EQ(answer.status, 0);
  EXPECT_EQ(answer.err, "");
  // The version comes from CMake's project(VERSION); an unsubstituted or
  // empty one would not look like this.
  EXPECT_TRUE(LooksLikeVersion(kVersion)) << kVersion;
  const std::string firstLine = "kerrow-test (Kerrow Control) " + std::string(kVersion) + "\n";
  EXPECT_EQ(answer.out.rfind(firstLine, 0), 0u) << answer.out;
  EXPECT_NE(answer.out.find("\nLicense: MIT."), std::string::npos) << answer.out;
}

TEST(CommandLineTest, AMistakeIsOneLineOnStandardErrorWithStatusTwo) {
  struct Case {
    std::vector<const char*> arguments;
    const char* line;
  };
  // The expected lines are compared whole. In the third case the line break, the escape byte and
  // the delete byte each become one '?', while the printable "[2J" between them stays.
  const Case cases[] = {
      {{"--bogus"},
       "kerrow-test: unknown argument '--bogus'; usage: kerrow-test [--help | --version] "
       "[toolkit options]\n"},
      {{"-style"},
       "kerrow-test: no value after '-style'; usage: kerrow-test [--help | --version] "
       "[toolkit options]\n"},
      // A line break or a terminal's escape sequence in the argument stays
      // out of the message.
      {{"lab\n7\x1b[2J\x7f"},
       "kerrow-test: unknown argument 'lab?7?[2J?'; usage: kerrow-test [--help | --version] "
       "[toolkit options]\n"},
      // Other bytes, such as a Japanese file name, are shown as given.
      {{"ステージ"},
       "kerrow-test: unknown argument 'ステージ'; usage: kerrow-test [--help | --version] "
       "[toolkit options]\n"},
  };
  for (const Case& c : cases) {
    const Answer answer = AnswerOf(c.arguments);
    // An empty status is unequal to any number, so this also fails if the mistake were let through
    // to the panel.
    EXPECT_EQ(answer.status, kExitUsage);
    EXPECT_EQ(answer.out, "");
    EXPECT_EQ(answer.err, c.line);
  }
}

// A standard output that takes nothing: a full disk, a closed pipe.
class RefusingBuffer : public std::streambuf {
 protected:
  // The class sets up no buffer space, so the first character written already comes here.
  // Returning eof makes the stream on top record a failure, which is how the code under test can
  // notice it.
  int_type overflow(int_type) override { return traits_type::eof(); }
};

TEST(CommandLineTest, AnAnswerThatCannotBeWrittenIsAFailure) {
  for (const char* request : {"--help", "--version"}) {
    SCOPED_TRACE(request);
    const Argv line({request});
    RefusingBuffer refusing;
    // The stream does not own its buffer, so the buffer is declared first and is destroyed last.
    std::ostream out(&refusing);
    std::ostringstream err;
    // The error stream still works here, so the failure can be reported there as well as by the
    // exit status.
    EXPECT_EQ(AnswerCommandLine(kProgram, line.argc(), line.argv(), out, err), kExitWriteError);
    EXPECT_EQ(err.str(), "kerrow-test: write error on standard output\n");
  }
}

}  // namespace
}  // namespace kerrow::app
