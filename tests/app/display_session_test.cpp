// The choice of display before the toolkit starts, on a table of sessions:
// X alone, Wayland with and without X, none, and the user's own choice.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/display_session.h"

namespace kerrow::app {
namespace {

using Environment = std::map<std::string, std::string>;

// Stands in for the process's environment, so the cases do not depend on the session running the
// tests. The function keeps its own copy of the map and so stays valid after a temporary such as
// LookIn({}). A missing name gives nullopt, but a variable set to "" gives an empty string, which
// the "empty_variables" case relies on.
EnvironmentLookup LookIn(const Environment& environment) {
  return [environment](const std::string& name) -> std::optional<std::string> {
    const auto found = environment.find(name);
    if (found == environment.end()) return std::nullopt;
    return found->second;
  };
}

// The program's name alone, given as a full path; the refusal is expected to show just its last
// part, "kerrow-control".
const std::vector<std::string> kNoOptions = {"/usr/bin/kerrow-control"};
const char* const kNoDisplay =
    "kerrow-control needs a graphical display: neither DISPLAY nor WAYLAND_DISPLAY is set";

// One session with the outcome expected. Both texts empty means that the program may start and the
// toolkit picks the platform; no row expects both to be filled.
struct Case {
  // Becomes part of the test's name, so it must be unique in the list and hold just letters,
  // digits and underscores, as GoogleTest requires.
  const char* name;
  Environment environment;
  std::vector<std::string> arguments;
  // A list in order of preference, separated by semicolons: "xcb;wayland" tries X first.
  std::string platform;
  std::string refusal;
};

class ChooseDisplay : public ::testing::TestWithParam<Case> {};

TEST_P(ChooseDisplay, OnThisSession) {
  const Case& c = GetParam();
  // The last argument is true for every row; the test for the other systems, further down, passes
  // false.
  const DisplaySession session = ChooseDisplaySession(LookIn(c.environment), c.arguments, true);
  EXPECT_EQ(session.platform, c.platform);
  EXPECT_EQ(session.refusal, c.refusal);
}

// The rows separate two questions. WAYLAND_DISPLAY or a session type of "wayland" marks a Wayland
// session, but the type alone is no display to connect to: with DISPLAY it leads to "xcb;wayland",
// without either display variable to a refusal. A platform named by the user skips both questions,
// even with an empty environment.
INSTANTIATE_TEST_SUITE_P(
    Sessions, ChooseDisplay,
    ::testing::Values(
        // The toolkit chooses by itself where there is no Wayland.
        Case{"x_session", {{"DISPLAY", ":0"}, {"XDG_SESSION_TYPE", "x11"}}, kNoOptions, "", ""},
        Case{"x_without_session_type", {{"DISPLAY", ":1"}}, kNoOptions, "", ""},
        // Wayland with XWayland: X first, Wayland if X cannot be reached.
        Case{"wayland_with_x",
             {{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", "wayland-0"}, {"XDG_SESSION_TYPE", "wayland"}},
             kNoOptions,
             "xcb;wayland",
             ""},
        Case{"wayland_display_and_x_without_session_type",
             {{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", "wayland-0"}},
             kNoOptions,
             "xcb;wayland",
             ""},
        Case{"wayland_session_type_and_x",
             {{"DISPLAY", ":0"}, {"XDG_SESSION_TYPE", "wayland"}},
             kNoOptions,
             "xcb;wayland",
             ""},
        // Wayland alone: the toolkit's Wayland.
        Case{"wayland_only",
             {{"WAYLAND_DISPLAY", "wayland-0"}, {"XDG_SESSION_TYPE", "wayland"}},
             kNoOptions,
             "",
             ""},
        // The user's choice wins, whatever the session.
        Case{"user_platform_wins",
             {{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", "wayland-0"}, {"QT_QPA_PLATFORM", "wayland"}},
             kNoOptions,
             "",
             ""},
        Case{"platform_option_wins",
             {{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", "wayland-0"}},
             {"kerrow-control", "-platform", "wayland"},
             "",
             ""},
        Case{"double_dash_platform_option_wins",
             {{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", "wayland-0"}},
             {"kerrow-control", "--platform", "wayland"},
             "",
             ""},
        Case{"offscreen_needs_no_display", {{"QT_QPA_PLATFORM", "offscreen"}}, kNoOptions, "", ""},
        Case{"vnc_option_needs_no_display", {}, {"kerrow-control", "-platform", "vnc"}, "", ""},
        // No display at all.
        Case{"nothing", {}, kNoOptions, "", kNoDisplay},
        Case{"empty_variables",
             {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}},
             kNoOptions,
             "",
             kNoDisplay},
        Case{"wayland_session_type_alone",
             {{"XDG_SESSION_TYPE", "wayland"}},
             kNoOptions,
             "",
             kNoDisplay},
        // -platform as the option's own value is no option.
        Case{"platform_option_without_value", {}, {"kerrow-control", "-platform"}, "", kNoDisplay},
        Case{"named_after_the_program",
             {},
             {"build/src/app/kerrow-control-sim"},
             "",
             "kerrow-control-sim needs a graphical display: neither DISPLAY nor WAYLAND_DISPLAY "
             "is set"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(ChooseDisplayElsewhere, WindowsAndMacOsLeaveItToTheToolkit) {
  // The same empty environment and arguments give the refusal kNoDisplay in the "nothing" case, so
  // the false alone makes the difference here.
  const DisplaySession session = ChooseDisplaySession(LookIn({}), kNoOptions, false);
  EXPECT_EQ(session.platform, "");
  EXPECT_EQ(session.refusal, "");
}

TEST(ProcessEnvironment, ReadsTheProcessesOwnVariables) {
  // An unset variable must come back as nullopt and not as an empty string, the same distinction
  // that LookIn makes.
  EXPECT_EQ(ProcessEnvironment("KERROW_SURELY_NOT_SET_ANYWHERE"), std::nullopt);
  // Reads the real environment, so the test needs PATH to be set wherever it runs; its value does
  // not matter.
  ASSERT_TRUE(ProcessEnvironment("PATH").has_value());
}

}  // namespace
}  // namespace kerrow::app
