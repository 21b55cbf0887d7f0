#pragma once
// Which display the panel is to run on, decided before the toolkit starts,
// from the environment and the command line alone (no toolkit call, so that
// any environment can be tried in a test).
//
// On a Wayland session the toolkit would pick Wayland by itself whenever its
// Wayland plugin is installed, even where the session also offers X
// (XWayland, the usual case). On Wayland a client can neither place its
// window nor keep it out of a task bar, so the panel prefers X there, and
// falls back to Wayland when X cannot be reached. What the user chose, with
// QT_QPA_PLATFORM or the toolkit's -platform option, wins.
//
// With no display at all the toolkit would abort (status 134) with advice to
// reinstall it; the panel says instead, in one line, what is missing.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kerrow::app {

// The value of an environment variable; nullopt when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(const std::string& name)>;

struct DisplaySession {
  // Not empty: the value to give QT_QPA_PLATFORM before the toolkit starts
  // (a list tried in order).
  std::string platform;
  // Not empty: no display to show the window on. The program writes this
  // line to standard error and ends with exit status 1.
  std::string refusal;
};

// Whether this program's windows go to an X11 or Wayland display (Linux and
// the other Unix desktops, not Windows or macOS).
#if defined(_WIN32) || defined(__APPLE__)
inline constexpr bool kX11OrWaylandDesktop = false;
#else
inline constexpr bool kX11OrWaylandDesktop = true;
#endif

// `arguments` is the whole command line, the program's name first.
DisplaySession ChooseDisplaySession(const EnvironmentLookup& environment,
                                    const std::vector<std::string>& arguments,
                                    bool x11OrWaylandDesktop = kX11OrWaylandDesktop);

// The process's own environment.
std::optional<std::string> ProcessEnvironment(const std::string& name);

}  // namespace kerrow::app
