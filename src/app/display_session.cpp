/*
 * Decides from an environment lookup and the arguments whether to name a platform list, refuse to
 * start, or leave both strings empty so that the toolkit chooses. An explicit platform choice is
 * tested before the displays, so it is never refused for lack of one. The lookup is passed in;
 * ProcessEnvironment is the one that reads the real environment.
 */
#include "app/display_session.h"

#include <cstdlib>

namespace kerrow::app {

namespace {

bool IsSet(const EnvironmentLookup& environment, const char* name) {
  const std::optional<std::string> value = environment(name);
  // A variable set to an empty string counts as not set.
  return value.has_value() && !value->empty();
}

// The toolkit's own option; it takes "--platform" for "-platform" too.
bool PlatformOnCommandLine(const std::vector<std::string>& arguments) {
  // Stops before the last argument: a closing "-platform" has no value and so chooses nothing.
  for (std::size_t i = 1; i + 1 < arguments.size(); ++i) {
    if (arguments[i] == "-platform" || arguments[i] == "--platform") return true;
  }
  return false;
}

std::string ProgramName(const std::vector<std::string>& arguments) {
  if (arguments.empty() || arguments.front().empty()) return "kerrow-control";
  const std::string& path = arguments.front();
  // Either separator ends the directory part: "/usr/bin/panel" gives "panel".
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

DisplaySession ChooseDisplaySession(const EnvironmentLookup& environment,
                                    const std::vector<std::string>& arguments,
                                    bool x11OrWaylandDesktop) {
  DisplaySession session;
  if (!x11OrWaylandDesktop) return session;
  // The user's choice, which may need no display at all (offscreen, vnc).
  if (IsSet(environment, "QT_QPA_PLATFORM") || PlatformOnCommandLine(arguments)) return session;

  const bool x = IsSet(environment, "DISPLAY");
  const bool wayland = IsSet(environment, "WAYLAND_DISPLAY");
  if (!x && !wayland) {
    session.refusal = ProgramName(arguments) +
                      " needs a graphical display: neither DISPLAY nor WAYLAND_DISPLAY is set";
    return session;
  }
  const std::optional<std::string> type = environment("XDG_SESSION_TYPE");
  const bool waylandSession = wayland || (type.has_value() && *type == "wayland");
  // With DISPLAY=":0" and WAYLAND_DISPLAY="wayland-0" the list tries xcb first; with only one of
  // the two displays usable, platform stays empty.
  if (waylandSession && x) session.platform = "xcb;wayland";
  return session;
}

std::optional<std::string> ProcessEnvironment(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace kerrow::app
