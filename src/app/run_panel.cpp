#include "app/run_panel.h"

#include <QApplication>
#include <QObject>
#include <iostream>
#include <string>
#include <vector>

#include "app/display_session.h"
#include "app/end_requests.h"
#include "app/exit_guard.h"
#include "link/heartbeat_driver.h"
#include "link/sleeper.h"
#include "ui/window/kerrow_control.h"

#if QT_CONFIG(sessionmanager)
#include <QSessionManager>
#endif

namespace kerrow::app {

int RunPanel(int argc, char* argv[], const ProgramDescription& program,
             const DriverFactory& makeDriver, guardian::Reach guardianReach) {
  // Before the toolkit: --help and --version need no display.
  if (const std::optional<int> status =
          AnswerCommandLine(program, argc, argv, std::cout, std::cerr)) {
    return *status;
  }
  const DisplaySession display =
      ChooseDisplaySession(ProcessEnvironment, std::vector<std::string>(argv, argv + argc));
  if (!display.refusal.empty()) {
    std::cerr << display.refusal << '\n';
    return 1;
  }
  if (!display.platform.empty()) qputenv("QT_QPA_PLATFORM", display.platform.c_str());
  // Before the toolkit starts any thread of its own. It holds nothing and
  // does nothing until a motion arms it.
  const std::unique_ptr<link::GuardianLink> guardian =
      guardian::StartGuardian(guardian::GuardianExecutable(), guardianReach, std::cerr);
  QApplication application(argc, argv);
  // From here on a request to end waits for the event loop, where the window
  // stops the axis first; one that comes before the window stands is
  // answered as soon as the loop runs.
  EndRequests endRequests;
  const std::unique_ptr<link::GpibDriver> driver = makeDriver();
  // Every driver call is a heartbeat to an armed guardian.
  link::HeartbeatDriver beatingDriver(*driver, *guardian);
  link::SystemSleeper sleeper;

  int status = 0;
  {
    ui::KerrowControl window(beatingDriver, sleeper);
    window.setGuardian(*guardian);
    const ExitGuard lastWords([&window] { window.StopBeforeExit(); });
    QObject::connect(&endRequests, &EndRequests::requested, &window,
                     [&window, &endRequests] { window.EndProgram(endRequests.ExitStatus()); });
#if QT_CONFIG(sessionmanager)
    // The desktop session ends.
    QObject::connect(&application, &QGuiApplication::commitDataRequest, &window,
                     [&window](QSessionManager&) { window.EndProgram(0); });
#endif
    window.show();
    status = QApplication::exec();
  }
  endRequests.EndAsRequested();
  return status;
}

}  // namespace kerrow::app
