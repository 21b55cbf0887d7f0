// Windows. The programs are GUI programs: they have no console, so no
// console control event (Ctrl+C, the console closed) ever reaches them. The
// end of the session comes to the window as WM_QUERYENDSESSION, which the
// toolkit answers by asking the program to commit its data; run_panel.cpp
// ends the program there (the stop command when a jog is held or a motion
// awaited, then the device offline), before the system may end the process
// at WM_ENDSESSION. Closing from outside (taskkill without /F) reaches the
// window as WM_CLOSE, its closing check. Nothing is left for these requests
// to do.

#include "app/end_requests.h"

namespace kerrow::app {

EndRequests::EndRequests(QObject* parent) : QObject(parent) {}

EndRequests::~EndRequests() = default;

void EndRequests::Drain() {}

int EndRequests::ExitStatus() const { return 0; }

void EndRequests::EndAsRequested() {}

}  // namespace kerrow::app
