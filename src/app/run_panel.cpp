#include "app/run_panel.h"

#include <QApplication>
#include <QObject>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "app/answer_where_seen.h"
#include "app/display_session.h"
#include "app/end_requests.h"
#include "app/exit_guard.h"
#include "link/sleeper.h"
#include "ui/kerrow_control.h"

#if QT_CONFIG(sessionmanager)
#include <QSessionManager>
#endif

namespace kerrow::app {

int RunPanel(int argc, char* argv[], const ProgramDescription& program,
             const DriverFactory& makeDriver) {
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
  QApplication application(argc, argv);
  // From here on a request to end waits for the event loop, where the window
  // stops the axis first; one that comes before the window stands is
  // answered as soon as the loop runs.
  EndRequests endRequests;
  PanelDriver made = makeDriver();
  const std::unique_ptr<link::GpibDriver> driver = std::move(made.driver);
  link::SystemSleeper sleeper;

  int status = 0;
  {
    ui::KerrowControl window(*driver, sleeper);
    const ExitGuard lastWords([&window] { window.StopBeforeExit(); });
    QObject::connect(&endRequests, &EndRequests::requested, &window,
                     [&window, &endRequests] { window.EndProgram(endRequests.ExitStatus()); });
#if QT_CONFIG(sessionmanager)
    // The desktop session ends (on Windows: WM_QUERYENDSESSION, answered
    // only once this has run).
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
