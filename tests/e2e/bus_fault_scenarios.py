"""Scenarios of the held jog on a bus whose faults the scenario switches on
while the program runs, on kerrow-control and the bus log (bus_log_gpib.cpp:
the words of `<log>.faults`, and every call's times in `<log>.clock`).

    release_mute        the controller stops answering during a jog (every
                        read times out after 1 s) and the button is let go:
                        the stop is on the bus within the one read in
                        progress and 0.2 s, on the bus log's clock;
    runs_on_selections  not one write of the release's stop goes out and the
                        axis runs on: a wheel notch over the axis list and
                        the address list is refused (nothing on the bus but
                        the refresh's queries), 閉じる sends the stop again
                        and is refused while it fails, and closes once it
                        goes out.

register() adds them to run_scenario.py's table, with its helpers.
"""

import time

from kerrow_e2e import Failure, wait_until

NOT_SENT = "ＧＰＩＢ送信エラー発生"
STOP_WRITE = 'ibwrt(16,"E\\r\\n")'
JOG_LINES = ("X1L100R200F1000P9999999UG", "X1L100R200F1000P9999999DG")

# The device's time-out, and the event loop's share beyond it.
TIMEOUT_MS = 1000
LOOP_SHARE_MS = 200


def set_faults(session, *words):
    with open(session.bus_log + ".faults", "w", encoding="ascii") as faults:
        faults.write(" ".join(words))


def timed_calls(session):
    """(began, returned, call) for every call so far, in milliseconds of the
    clock of time.monotonic()."""
    try:
        with open(session.bus_log + ".clock", encoding="utf-8", errors="replace") as log:
            lines = log.read().splitlines()
    except FileNotFoundError:
        return []
    calls = []
    for line in lines:
        began, returned, call = line.split(" ", 2)
        calls.append((float(began), float(returned), call))
    return calls


def first_stop_after(session, moment_ms):
    """When the first write of the stop that began after `moment_ms` began;
    None while there is none."""
    for began, _, call in timed_calls(session):
        if began >= moment_ms and call.endswith(',"E\\r\\n")'):
            return began
    return None


def register(scenarios, h):
    """Adds the scenarios to `scenarios`; `h` is run_scenario's module."""

    def release_mute(session, panel):
        """A jog let go while the controller does not answer, at three points
        of a refresh's timed-out reads: each time the stop reaches the bus
        within the read in progress and 0.2 s, and it is the one stop."""
        delays = []
        for attempt in range(3):
            # Up, down and up again: the axis stays clear of its limits.
            index = attempt % 2
            panel.press(f"btnMove({index})")
            wait_until("the axis running while the button is held",
                       lambda: panel.status() == h.MOVING, 10)
            set_faults(session, "mute")
            # Into the refresh's reads that time out, a different point of
            # one each time.
            time.sleep(1.25 + 0.35 * attempt)
            released = time.monotonic() * 1000.0
            panel.release()
            stop = wait_until("the stop on the bus", lambda: first_stop_after(session, released),
                              5)
            delays.append(stop - released)
            # The stop's own refresh times out too; then the controller
            # answers again.
            time.sleep(2.2)
            set_faults(session)
            h.expect_stopped_once_after(session, JOG_LINES[index])
        print("release to stop, mute controller (ms): " + " ".join(f"{d:.0f}" for d in delays))
        bound = TIMEOUT_MS + LOOP_SHARE_MS
        h.expect(max(delays) <= bound,
                 f"the stop reached the bus {max(delays):.0f} ms after the release "
                 f"(more than {bound} ms)")
        panel.click("btnStop")
        wait_until("the status reading 停止", lambda: panel.status() == h.STOPPED, 10)

    def runs_on_selections(session, panel):
        """The release's stop does not go out and the axis runs on: the
        selections refuse a wheel notch, 閉じる is refused while the stop
        fails, and closes once it goes out."""
        h.hold_jog(panel)
        set_faults(session, "nostop")
        panel.release()
        wait_until("the status saying that the stop was not sent",
                   lambda: panel.status() == NOT_SENT, 10)
        mark = len(session.bus_calls())
        for name in ("cmbAxis", "cmbAddress"):
            h.wheel_over(name)(session, panel)
        h.refreshed_twice(panel)
        for name, wanted in (("cmbAxis", "Axis1(X)"), ("cmbAddress", "7"),
                             ("cmbBoardNumber", "0")):
            h.expect_equal(f"{name} while the axis runs on", panel.text(name), wanted)
        after = session.bus_calls()[mark:]
        reopened = [c for c in after if c.startswith(("ibdev", "ibonl", "ibconfig"))]
        h.expect(not reopened, f"the device was re-opened while the axis ran on: {reopened}")
        h.expect_equal("lines sent while the axis ran on (queries aside)",
                       [line for line in h.lines_sent(after) if not line.startswith(("%", "?"))],
                       [])
        h.expect_equal("status while the axis runs on", panel.status(), NOT_SENT)

        # 閉じる sends the stop again; it fails, and the window stays.
        mark = len(session.bus_calls())
        panel.click("btnClose")
        wait_until("three more writes of the stop",
                   lambda: session.bus_calls()[mark:].count(STOP_WRITE) >= 3, 10)
        h.refreshed_twice(panel)
        h.expect(session.program.poll() is None, "the program ended with the axis running on")
        h.expect_equal("status after 閉じる", panel.status(), NOT_SENT)

        # The stop goes out: 閉じる closes, the device offline last.
        set_faults(session)
        mark = len(session.bus_calls())
        panel.click("btnClose")
        wait_until("the program ending", lambda: session.program.poll() is not None, 15)
        h.expect_equal("the program's exit status", session.program.returncode, 0)
        last = session.bus_calls()[mark:]
        h.expect(STOP_WRITE in last and last[-1].startswith("ibonl"),
                 f"閉じる did not stop, then close: {last}")

    for scenario in (release_mute, runs_on_selections):
        if scenario.__name__ in scenarios:
            raise Failure(f"two scenarios named {scenario.__name__}")
        scenarios[scenario.__name__] = scenario
