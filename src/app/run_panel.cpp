#include "app/run_panel.h"

#include <QApplication>
#include <QObject>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "app/answer_where_seen.h"
#include "app/compositor_loss.h"
#include "app/display_session.h"
#include "app/end_requests.h"
#include "app/exit_guard.h"
#include "app/session_end.h"
#include "link/heartbeat_driver.h"
#include "link/open_failure.h"
#include "link/sleeper.h"
#include "ui/window/kerrow_control.h"

#if defined(Q_OS_WIN) && QT_CONFIG(sessionmanager)
#include <QSessionManager>
#endif

namespace kerrow::app {

int RunPanel(int argc, char* argv[], const ProgramDescription& program,
             const DriverFactory& makeDriver, guardian::Reach guardianReach) {
  // A program started with standard input closed would otherwise put its
  // guardian's connection there.
  guardian::OpenStandardDescriptors();
  // Before the toolkit: --help and --version need no display.
  if (const std::optional<int> status = AnswerCommandLineWhereSeen(program, argc, argv)) {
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
  PanelDriver made = makeDriver();
  const std::unique_ptr<link::GpibDriver> driver = std::move(made.driver);
  // Every driver call is a heartbeat to an armed guardian.
  link::HeartbeatDriver beatingDriver(*driver, *guardian);
  link::SystemSleeper sleeper;

  int status = 0;
  {
    ui::KerrowControl window(beatingDriver, sleeper);
    window.setGuardian(*guardian);
    const ExitGuard lastWords([&window] { window.StopBeforeExit(); });
    // The words also when the toolkit ends the process at once, with no
    // exit-time hook, for a lost Wayland compositor.
    const CompositorLoss compositorLoss;
    QObject::connect(&endRequests, &EndRequests::requested, &window,
                     [&window, &endRequests] { window.EndProgram(endRequests.ExitStatus()); });
    // A refused open the driver could explain: the window's message says it
    // in Japanese, this line in English, for a start from a terminal.
    QObject::connect(&window, &ui::KerrowControl::refusalExplained, &window,
                     [](link::OpenFailure failure, int board) {
                       std::cerr << link::OpenFailureLine(failure, board) << '\n';
                     });
    // Ctrl+Z: the axis stops before the program is suspended.
    QObject::connect(&endRequests, &EndRequests::suspending, &window,
                     [&window] { window.StopBeforeSuspend(); });
    // The desktop session ends (not a checkpoint, nor a log-out that may
    // still be cancelled).
    const SessionEnd sessionEnd(window);
#if defined(Q_OS_WIN) && QT_CONFIG(sessionmanager)
    // On Windows the end of the session arrives as WM_QUERYENDSESSION, and
    // the process may be ended as soon as it has been answered: the axis
    // stops and the device goes offline while it is answered. (An X session
    // manager's checkpoint asks the same question without ending anything,
    // so there only its "die" ends the panel, through sessionEnd above.)
    QObject::connect(&application, &QGuiApplication::commitDataRequest, &window,
                     [&window](QSessionManager&) { window.EndProgram(0); });
#endif
    window.show();
    if (!made.startupMessage.empty()) {
      window.ShowMessageOnceShown(QString::fromStdString(made.startupMessage));
    }
    status = QApplication::exec();
  }
  endRequests.EndAsRequested();
  return status;
}

}  // namespace kerrow::app
