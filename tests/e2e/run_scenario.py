#!/usr/bin/python3
"""One end-to-end scenario of the panel on a real X display.

    run_scenario.py --program PATH [--driver-dir DIR] SCENARIO

Starts a session (kerrow_e2e.Session), the program in it (with DIR first on
the loader's search path when given: kerrow-control then loads the
simulator's libgpib.so.0 from there), and plays SCENARIO on it with real X
input, reading the panel through the accessibility interface and its
windows through the X server. Exit status 0 when the panel did what it
should, 1 when not, 77 when this machine cannot run the session (outside CI).

Moves run on the simulated controller's real clock (default stage: limits at
-5000 and +5000, origin sensor at -300; at the panel's speeds L100 R200
F1000 a step of 1000 pulses takes about 1.2 s). Amounts and speeds below are
chosen so that what must be seen during a move stays visible for seconds,
never for a few milliseconds.
"""

import argparse
import os
import signal
import sys
import time
import traceback

# No __pycache__ in the source tree.
sys.dont_write_bytecode = True
import bus_fault_scenarios  # noqa: E402
import kerrow_e2e as e2e  # noqa: E402
from kerrow_e2e import Failure, Interrupted, wait_until  # noqa: E402

STOPPED = "停止"
MOVING = "動作中"
ORIGIN = "原点検出"
CONNECT_ERROR = "GPIB接続エラー"

# What the wait for the end of a step move or origin return disables, and
# what stays usable meanwhile.
LOCKED_DURING_WAIT = (
    "cmbBoardNumber", "cmbAddress", "cmbAxis",
    "optMoveStyle(0)", "optMoveStyle(1)", "optMoveStyle(2)",
    "txtStep", "cmbOrg", "btnMove(0)", "btnMove(1)", "btnSetPosition", "btnClose",
)
USABLE_DURING_WAIT = ("btnStop", "txtLSpeed", "txtRate", "txtSpeed")

SCENARIOS = {}


def scenario(function):
    SCENARIOS[function.__name__] = function
    return function


def expect(condition, message):
    if not condition:
        raise Failure(message)


def expect_equal(what, seen, wanted):
    expect(seen == wanted, f"{what}: {seen!r}, expected {wanted!r}")


# ---- pieces of the scenarios

def enabled_of(panel, names=LOCKED_DURING_WAIT):
    """Those of `names` that are enabled, as a set."""
    return {name for name in names if panel.enabled(name)}


ALL_LOCKABLE = set(LOCKED_DURING_WAIT)
# What each move style disables of them while nothing is awaited.
IDLE_IN_STYLE = {
    0: ALL_LOCKABLE - {"txtStep", "cmbOrg"},
    1: ALL_LOCKABLE - {"cmbOrg"},
    2: ALL_LOCKABLE - {"txtStep"},
}


def expect_idle(panel, style):
    enabled = enabled_of(panel)
    expect(enabled == IDLE_IN_STYLE[style],
           f"move style {style}, nothing awaited: enabled {sorted(enabled)}, "
           f"expected {sorted(IDLE_IN_STYLE[style])}")


def choose_style(panel, index):
    panel.click(f"optMoveStyle({index})")
    wait_until(f"optMoveStyle({index}) selected",
               lambda: panel.checked(f"optMoveStyle({index})"), 5)


def release_and_await(panel, button, start, end, end_status, timeout=20):
    """Clicks a move button in step or origin-return style and follows the
    window until the wait for the end of the motion is over.

    Demands that the window locks (every control of LOCKED_DURING_WAIT
    disabled, Stop and the speed boxes usable) while the axis is seen moving
    away from `start`, that it is never seen unlocked while the axis moves,
    and that it unlocks without anyone clicking Stop, showing `end_status`
    and `end`: the controller's service request ended the wait."""
    idle = enabled_of(panel)
    panel.click(button)
    deadline = time.monotonic() + timeout
    seen_moving_locked = False
    partial_in_a_row = 0
    history = []
    while True:
        # The controls first: once they are seen enabled again, the status
        # and position read after them are those of the last refresh.
        enabled = enabled_of(panel)
        usable = enabled_of(panel, USABLE_DURING_WAIT)
        status, position = panel.status(), panel.position()
        history.append((round(time.monotonic() - (deadline - timeout), 2), len(enabled), status,
                        position))
        if not enabled:
            partial_in_a_row = 0
            expect(usable == set(USABLE_DURING_WAIT),
                   f"during the wait only {sorted(usable)} of {USABLE_DURING_WAIT} are usable")
            # Seen moving: by its status, or by a position the refresh
            # brought while locked (a short move may end between two ticks).
            if status == MOVING or (position is not None and position != start):
                seen_moving_locked = True
        elif enabled == ALL_LOCKABLE or (enabled == idle and not seen_moving_locked):
            # Unlocked, or not yet locked: the release may not have been
            # handled yet.
            partial_in_a_row = 0
            expect(status != MOVING, "the axis moves while the window is unlocked: "
                   f"{history[-3:]} (time, enabled controls, status, position)")
            if seen_moving_locked:
                expect_equal("status after the move", status, end_status)
                expect_equal("position after the move", position, end)
                return history
        else:
            # Reads straddling the moment of locking or unlocking show a
            # window half-way for one sample; more is a fault.
            partial_in_a_row += 1
            expect(partial_in_a_row < 3,
                   f"the window is locked only in part: enabled {sorted(enabled)}")
        if time.monotonic() > deadline:
            raise Failure(f"{button}: no locked move and unlocked end within {timeout} s; "
                          f"samples (time, enabled controls, status, position) "
                          f"{history[:4]} ... {history[-3:]}; {button} "
                          f"{sorted(panel.pyatspi.stateToString(x) for x in panel.states(button))}; "
                          f"windows {[w.name for w in panel.top_levels()]}")
        time.sleep(0.02)


def find_message_box(panel, text):
    """The message box showing `text`: (its window, its buttons)."""
    def probe():
        for window in panel.top_levels():
            if panel.is_main_window(window):
                continue
            labels = [a for a in panel.descendants(window) if a.name == text
                      and a.getRole() == panel.pyatspi.ROLE_LABEL]
            if labels:
                buttons = [a for a in panel.descendants(window)
                           if a.getRole() == panel.pyatspi.ROLE_PUSH_BUTTON]
                return window, buttons
        return None
    return wait_until(f"a message box saying {text!r}", probe, 10)


def message_boxes(panel):
    """The program's windows other than the main window: its message boxes
    and dialogs, with the texts of their labels."""
    return [(w, [a.name for a in panel.descendants(w) if a.getRole() == panel.pyatspi.ROLE_LABEL])
            for w in panel.top_levels() if not panel.is_main_window(w)]


def answer_message_box(panel, text):
    """Checks that a message box shows `text` with the one button OK, and
    clicks OK."""
    _, buttons = find_message_box(panel, text)
    expect_equal("the message box's buttons", [b.name for b in buttons], ["OK"])
    panel.click(buttons[0])

    def gone():
        return all(panel.is_main_window(w) or not any(
            a.name == text for a in panel.descendants(w)) for w in panel.top_levels())
    wait_until(f"the message box {text!r} closing", gone, 10)


def expect_whole_text_selected(panel, name, text):
    wait_until(f"{name} holding the focus", lambda: panel.focused(name), 5)
    expect_equal(f"{name}'s text", panel.text(name), text)
    expect_equal(f"{name}'s selection", panel.selection(name), (0, len(text)))


def expect_window_properties(session, window, title, size, origin):
    """The window's properties on the X server: title, fixed size, no
    minimise or maximise asked for, kept out of the task bar."""
    props = session.xprop("-id", hex(window))
    expect(f'_NET_WM_NAME(UTF8_STRING) = "{title}"' in props,
           f"_NET_WM_NAME is not {title!r}:\n{props}")
    wm_name = next((l for l in props.splitlines() if l.startswith("WM_NAME(")), "")
    expect(wm_name.endswith(f'= "{title}"'), f"WM_NAME is not {title!r}: {wm_name}")
    width, height = size
    expect(f"program specified minimum size: {width} by {height}" in props
           and f"program specified maximum size: {width} by {height}" in props,
           f"WM_NORMAL_HINTS do not fix the size at {width}x{height}:\n{props}")
    geometry = session.geometry(window)
    expect_equal("client area (x, y, width, height)", geometry, origin + size)

    # Motif hints, which the window manager reads for the title bar's
    # buttons and the functions it offers: no minimise, no maximise, no
    # resizing border; the close box stays.
    line = next((l for l in props.splitlines() if l.startswith("_MOTIF_WM_HINTS")), None)
    expect(line is not None, "no _MOTIF_WM_HINTS")
    flags, functions, decorations = (int(v, 16) for v in line.split("=", 1)[1].split(",")[:3])
    func_all, func_minimize, func_maximize, func_close = 0x1, 0x8, 0x10, 0x20
    decor_all, decor_minimize, decor_maximize = 0x1, 0x20, 0x40
    expect(flags & 0x1 and not functions & (func_all | func_minimize | func_maximize)
           and functions & func_close,
           f"the Motif functions allow minimise or maximise, or no close: {line}")
    expect(flags & 0x2 and not decorations & (decor_all | decor_minimize | decor_maximize),
           f"the Motif decorations ask for a minimise or maximise button: {line}")

    # What the window manager made of it: it may be closed, not resized or
    # maximised.
    allowed = next((l for l in props.splitlines() if l.startswith("_NET_WM_ALLOWED_ACTIONS")), "")
    expect("_NET_WM_ACTION_CLOSE" in allowed, f"the window cannot be closed: {allowed}")
    for action in ("_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ",
                   "_NET_WM_ACTION_MAXIMIZE_VERT", "_NET_WM_ACTION_FULLSCREEN"):
        expect(action not in allowed, f"the window manager allows {action}: {allowed}")

    state = next((l for l in props.splitlines() if l.startswith("_NET_WM_STATE(")), "")
    expect("_NET_WM_STATE_SKIP_TASKBAR" in state, f"the window is not kept out of the task bar: "
           f"{state or 'no _NET_WM_STATE'}")


def program_window(session, title):
    def probe():
        for window in session.program_windows():
            if f'"{title}"' in session.xprop("-id", hex(window), "_NET_WM_NAME"):
                return window
        return None
    return wait_until(f"the window {title!r} on the X server", probe, 10)


def expect_program_ends(session, window):
    wait_until("the program ending", lambda: session.program.poll() is not None, 10)
    expect_equal("the program's exit status", session.program.returncode, 0)
    expect(window not in session.client_windows(), "the window is still on the screen")


def image_plugins_mapped(session):
    """The image-format plug-ins (and libjpeg) the program has mapped."""
    with open(f"/proc/{session.program.pid}/maps", encoding="utf-8", errors="replace") as maps:
        paths = {fields[-1] for fields in (line.split() for line in maps) if len(fields) >= 6}
    return sorted(p for p in paths if "/imageformats/" in p or "libjpeg" in p)


# ---- the scenarios

@scenario
def startup(session, panel):
    """Start-up defaults, the window's properties, and 閉じる ending the program."""
    expect_equal("status", panel.status(), STOPPED)
    expect_equal("position", panel.text("txtPosition"), "0")
    for name, wanted in (("cmbBoardNumber", "0"), ("cmbAddress", "7"), ("cmbAxis", "Axis1(X)"),
                         ("txtLSpeed", "100"), ("txtRate", "200"), ("txtSpeed", "1000"),
                         ("txtStep", "100"), ("cmbOrg", "ORG 1")):
        expect_equal(name, panel.text(name), wanted)
    expect_equal("selected move styles",
                 [i for i in range(3) if panel.checked(f"optMoveStyle({i})")], [0])
    expect_idle(panel, 0)
    expect_equal("btnMove(0)", panel.caption("btnMove(0)"), "移動（＋）＞")
    expect_equal("btnMove(1)", panel.caption("btnMove(1)"), "＜（－）移動")

    window = program_window(session, e2e.WINDOW_TITLE)
    expect_window_properties(session, window, e2e.WINDOW_TITLE, e2e.CLIENT_SIZE,
                             e2e.CLIENT_ORIGIN)
    expect("no usable GPIB driver" not in session.program_output(),
           "the program found no driver: " + session.program_output())
    # A driver loaded (or the simulator built in): no advice at start.
    expect_equal("windows other than the main one (title, labels)",
                 [(w.name, labels) for w, labels in message_boxes(panel)], [])
    # The style's PNG frame images are read through the program's own PNG
    # plug-in: none of the image-format plug-ins installed is loaded.
    expect_equal("image-format plug-ins loaded", image_plugins_mapped(session), [])

    panel.click("btnClose")
    expect_program_ends(session, window)


@scenario
def jog(session, panel):
    """A continuous move while the right button holds 移動（＋）＞, stopped by
    its release; then one back with the left button on ＜（－）移動."""
    del session
    panel.press("btnMove(0)", button=3)
    first = wait_until("the axis running while the right button is held",
                       lambda: panel.status() == MOVING and (panel.position() or 0) >= 100
                       and panel.position(), 10)
    wait_until("the axis still running", lambda: (panel.position() or 0) > first, 5)
    expect_idle(panel, 0)
    panel.release(button=3)
    wait_until("the axis stopped after the release", lambda: panel.status() == STOPPED, 5)
    stopped_at = panel.position()
    expect(stopped_at is not None and stopped_at > first,
           f"stopped at {stopped_at}, though seen at {first} while held")

    # A new move runs only on an axis at rest: had the release not stopped
    # it, the axis would go on upwards, past where it was shown stopped.
    panel.press("btnMove(1)", button=1)
    seen = []

    def running_back():
        position = panel.position()
        seen.append(position)
        return panel.status() == MOVING and position is not None and position <= stopped_at - 100

    wait_until("the axis running back", running_back, 10)
    expect(all(p is None or p <= stopped_at for p in seen),
           f"the axis went on past {stopped_at} after the release: {seen}")
    panel.release(button=1)
    wait_until("the axis stopped after the second release", lambda: panel.status() == STOPPED, 5)
    back_at = panel.position()
    expect(back_at is not None and back_at < stopped_at - 100,
           f"back at {back_at}, not below {stopped_at - 100}")
    expect_idle(panel, 0)


@scenario
def step(session, panel):
    """A refused drive speed, then step moves both ways, each ended by the
    controller's service request, with the window locked while it moves."""
    del session
    choose_style(panel, 1)
    expect_idle(panel, 1)

    # A drive speed of 0 is refused with its message, and nothing moves; the
    # box's whole text is selected. (Where the keyboard focus goes is the
    # focus scenario's.)
    panel.type_into("txtSpeed", "0")
    panel.click("btnMove(0)")
    answer_message_box(panel, "駆動速度が不正です")
    expect_equal("txtSpeed's selection", panel.selection("txtSpeed"), (0, 1))
    expect_equal("status after the refusal", panel.status(), STOPPED)
    expect_equal("position after the refusal", panel.position(), 0)
    expect_idle(panel, 1)
    panel.type_into("txtSpeed", "1000")

    panel.type_into("txtStep", "3000")
    release_and_await(panel, "btnMove(0)", start=0, end=3000, end_status=STOPPED)
    panel.type_into("txtStep", "1000")
    release_and_await(panel, "btnMove(1)", start=3000, end=2000, end_status=STOPPED)


@scenario
def origin(session, panel):
    """An origin return (ORG 1) after a step move away from the origin."""
    del session
    choose_style(panel, 1)
    panel.type_into("txtStep", "1000")
    release_and_await(panel, "btnMove(0)", start=0, end=1000, end_status=STOPPED)

    choose_style(panel, 2)
    wait_until("both move buttons reading 原点復帰開始",
               lambda: panel.caption("btnMove(0)") == panel.caption("btnMove(1)") == "原点復帰開始",
               5)
    expect(panel.enabled("cmbOrg") and not panel.enabled("txtStep"),
           "the origin-return style did not enable cmbOrg alone")
    expect_equal("cmbOrg", panel.text("cmbOrg"), "ORG 1")
    release_and_await(panel, "btnMove(1)", start=1000, end=0, end_status=ORIGIN)


def locked_and_moving(panel):
    return not enabled_of(panel) and panel.status() == MOVING and panel.position()


SLOW_STEP_LINE = "X1L100R200F500P4000UG"


def start_slow_step(panel):
    """A step move of 4000 pulses at 500 pps (8 s), seen running in a locked
    window."""
    choose_style(panel, 1)
    panel.type_into("txtSpeed", "500")
    panel.type_into("txtStep", "4000")
    panel.click("btnMove(0)")
    wait_until("the step move running in a locked window", lambda: locked_and_moving(panel), 10)


@scenario
def stop(session, panel):
    """Stop clicked while a slow step move is awaited."""
    del session
    start_slow_step(panel)
    panel.click("btnStop")
    wait_until("the window unlocking after Stop", lambda: enabled_of(panel) == ALL_LOCKABLE, 5)
    expect_equal("status after Stop", panel.status(), STOPPED)
    stopped_at = panel.position()
    expect(stopped_at is not None and 0 < stopped_at < 4000,
           f"after Stop the position is {stopped_at}, not between 0 and 4000")

    # The axis is at rest: a step of 1000 from there ends 1000 further on (a
    # controller still busy with the first move would refuse it).
    panel.type_into("txtSpeed", "1000")
    panel.type_into("txtStep", "1000")
    release_and_await(panel, "btnMove(0)", start=stopped_at, end=stopped_at + 1000,
                      end_status=STOPPED)


@scenario
def close(session, panel):
    """The close box refused while a step move is awaited, accepted after."""
    window = program_window(session, e2e.WINDOW_TITLE)
    close_box = session.close_box(window)
    choose_style(panel, 1)
    panel.type_into("txtStep", "2500")  # about 2.7 s
    panel.click("btnMove(0)")
    at_click = wait_until("the step move running in a locked window",
                          lambda: locked_and_moving(panel), 10)
    panel.click_at(*close_box)

    def going_on():
        expect(session.program.poll() is None,
               "the program ended: the close box was accepted during the wait")
        expect(window in session.client_windows(),
               "the window left the screen: the close box was accepted during the wait")
        return (panel.position() or 0) >= at_click + 300

    wait_until("the move going on after the close box", going_on, 10)
    expect_equal("controls enabled after the close box", enabled_of(panel), set())

    wait_until("the move's end", lambda: enabled_of(panel) == ALL_LOCKABLE, 10)
    expect_equal("status after the move", panel.status(), STOPPED)
    expect_equal("position after the move", panel.position(), 2500)
    expect(session.program.poll() is None, "the program ended")

    # The same place again: what was refused was the close box.
    panel.click_at(*close_box)
    expect_program_ends(session, window)


@scenario
def preset(session, panel):
    """The position preset through its dialog: a refused value and its
    message, an accepted one, and a cancelled second opening."""
    dialog_title = "ポジション入力"
    panel.click("btnSetPosition")
    dialog = wait_until("the dialog dlgSetPosition", lambda: panel.top_level("dlgSetPosition"), 10)
    window = program_window(session, dialog_title)
    expect_window_properties(session, window, dialog_title, (194, 81), (522, 616))

    field = panel.find(dialog, "txtNewPosition")
    ok = panel.find(dialog, "OKButton")
    cancel = panel.find(dialog, "CancelButton")
    expect(None not in (field, ok, cancel),
           "the dialog lacks txtNewPosition, OKButton or CancelButton")
    expect_equal("txtNewPosition at opening", panel.text(field), "0")
    expect_equal("OKButton's caption", panel.caption(ok), "OK")
    expect_equal("CancelButton's caption", panel.caption(cancel), "ｷｬﾝｾﾙ")

    panel.type_into(field, "10000000")
    panel.click(ok)
    answer_message_box(panel, "ポジションの入力が間違っています。")
    expect(panel.top_level("dlgSetPosition") is not None, "the dialog closed on a refused value")
    expect_whole_text_selected(panel, field, "10000000")
    expect_equal("position after the refusal", panel.position(), 0)

    # The refused text is selected and holds the focus: typing replaces it.
    panel.type_keys("-1234")
    wait_until("txtNewPosition showing -1234", lambda: panel.text(field) == "-1234", 5)
    panel.click(ok)
    wait_until("the dialog closing", lambda: panel.top_level("dlgSetPosition") is None, 10)
    wait_until("the preset position shown", lambda: panel.position() == -1234, 5)
    expect_equal("status after the preset", panel.status(), STOPPED)

    panel.click("btnSetPosition")
    dialog = wait_until("the dialog opening again", lambda: panel.top_level("dlgSetPosition"), 10)
    field = panel.find(dialog, "txtNewPosition")
    expect_equal("txtNewPosition at the second opening", panel.text(field), "0")
    panel.type_into(field, "55")
    panel.click(panel.find(dialog, "CancelButton"))
    wait_until("the dialog closing on Cancel", lambda: panel.top_level("dlgSetPosition") is None,
               10)
    expect_equal("position after Cancel", panel.position(), -1234)


@scenario
def focus(session, panel):
    """Where the keys go: into the main window at start, back into the
    refused box after its message, into the dialog while it is open, and
    into the main window again after it. Every point is checked; a miss is
    put right by a click, as the operator would, and reported at the end."""
    window = program_window(session, e2e.WINDOW_TITLE)
    misses = []

    def check(what, probe, put_right):
        try:
            wait_until(what, probe, 3)
        except Failure as miss:
            misses.append(str(miss))
            put_right()

    # At start the window is the active one, the focus on the first control
    # of the tab order.
    check("the main window active at start", lambda: panel.active(panel.window),
          lambda: panel.click_at(*session.title_bar(window)))
    check("the focus on btnMove(1) at start", lambda: panel.focused("btnMove(1)"),
          lambda: None)

    # After a refused number's message the operator types straight over the
    # selected text.
    choose_style(panel, 1)
    panel.type_into("txtStep", "1.5")
    panel.click("btnMove(0)")
    answer_message_box(panel, "移動量が不正です")
    check("the main window active again after the message", lambda: panel.active(panel.window),
          lambda: panel.click_at(*session.title_bar(window)))
    check("the focus in txtStep after the message", lambda: panel.focused("txtStep"),
          lambda: panel.click("txtStep"))
    expect_equal("txtStep's selection after the message", panel.selection("txtStep"), (0, 3))
    panel.type_keys("20")
    check("the keys typed after the message replacing txtStep's text",
          lambda: panel.text("txtStep") == "20", lambda: None)

    # The dialog opens active, the focus on OK; after it the main window is
    # the active one again.
    panel.click("btnSetPosition")
    dialog = wait_until("the dialog dlgSetPosition", lambda: panel.top_level("dlgSetPosition"), 10)
    ok = panel.find(dialog, "OKButton")
    check("the dialog active with the focus on OKButton", lambda: panel.focused(ok),
          lambda: None)
    panel.click(panel.find(dialog, "CancelButton"))
    wait_until("the dialog closing", lambda: panel.top_level("dlgSetPosition") is None, 10)
    check("the main window active again after the dialog", lambda: panel.active(panel.window),
          lambda: None)

    expect(not misses, "the keyboard focus is not where it belongs:\n  " + "\n  ".join(misses))


# ---- the held jog as a dead-man control

JOG_LINE = "X1L100R200F1000P9999999UG"


def hold_jog(panel):
    """Holds 移動（＋）＞ down until the axis is seen running; returns where."""
    panel.press("btnMove(0)")
    return wait_until("the axis running while the button is held",
                      lambda: panel.status() == MOVING and (panel.position() or 0) >= 100
                      and panel.position(), 10)


def let_go_elsewhere(session, panel):
    """The button let go with the pointer away from the panel: the release
    goes to whatever window is there, if any."""
    panel.move_pointer(3, 3)
    session.xdotool("mouseup", "1")


def lines_sent(calls):
    """The command lines among the bus log's calls, without the line end."""
    sent = []
    for call in calls:
        if call.startswith("ibwrt("):
            sent.append(call.split(",", 1)[1].rstrip(")").strip('"').replace("\\r\\n", ""))
    return sent


def expect_stopped_once_after(session, move, then=()):
    """The bus log: `move` went out, then exactly one stop command and no
    other motion; then the calls in `then`, in order, as the last ones."""
    calls = session.bus_calls()
    sent = lines_sent(calls)
    expect(move in sent, f"{move!r} never went out: {sent}")
    after = sent[len(sent) - sent[::-1].index(move):]
    motions = [line for line in after if not line.startswith(("%", "?"))]
    expect_equal(f"the lines after {move!r} (queries aside)", motions, ["E"])
    if then:
        expect_equal("the last calls", [c.split("(", 1)[0] for c in calls[-len(then):]],
                     list(then))


def expect_at_rest(session, panel):
    """The axis stopped and stays stopped: the status reads 停止, and a
    refresh a second later (by Stop, which would stop it anyway) finds it
    where it was shown."""
    wait_until("the status reading 停止", lambda: panel.status() == STOPPED, 10)
    shown = panel.position()
    time.sleep(1.0)
    panel.click("btnStop")
    time.sleep(0.3)
    wait_until("the status reading 停止 after Stop", lambda: panel.status() == STOPPED, 5)
    expect_equal("position a second later", panel.position(), shown)
    if session.bus_log is not None:
        # The Stop clicked here adds a second stop command; the one before
        # it came from the hold's end.
        sent = lines_sent(session.bus_calls())
        after = sent[len(sent) - sent[::-1].index(JOG_LINE):]
        expect_equal("stop commands after the jog",
                     [line for line in after if not line.startswith(("%", "?"))], ["E", "E"])


def wait_showing(session, window, showing):
    """Until the window is mapped on the screen, or until it is not."""
    def probe():
        state = session.x_tool("xwininfo", "-id", hex(window), check=False)
        return ("IsViewable" in state) == showing
    wait_until("the window " + ("back on" if showing else "off") + " the screen", probe, 10)


def minimise(session, window):
    session.xdotool("windowminimize", hex(window))


def unmap(session, window):
    session.xdotool("windowunmap", hex(window))


def to_other_desktop(session, window):
    session.xdotool("set_num_desktops", "2")
    session.xdotool("set_desktop_for_window", hex(window), "1")


def restart_window_manager(session, window):
    del window
    # openbox reparents its windows to the root and takes them again.
    session.x_tool("openbox", "--restart")


def back_from_minimised(session, window):
    session.xdotool("windowactivate", hex(window))


def back_from_unmapped(session, window):
    session.xdotool("windowmap", hex(window))


def back_from_other_desktop(session, window):
    session.xdotool("set_desktop_for_window", hex(window), "0")


# How a held jog loses its pointer grab while the window stays: what does it,
# and what brings the window back.
HOLD_LOST = {
    "minimised": (minimise, back_from_minimised),
    "unmapped": (unmap, back_from_unmapped),
    "other_desktop": (to_other_desktop, back_from_other_desktop),
    "wm_restart": (restart_window_manager, None),
}


def jog_hold_lost(way):
    lose, bring_back = HOLD_LOST[way]

    def run(session, panel):
        window = program_window(session, e2e.WINDOW_TITLE)
        hold_jog(panel)
        lose(session, window)
        # Stopped while the button is still held: the hold ended without
        # its release. (A minimised panel comes back by itself at once.)
        wait_until("the axis stopped with the button still held",
                   lambda: panel.status() == STOPPED, 10)
        let_go_elsewhere(session, panel)
        if bring_back is not None and way != "minimised":
            bring_back(session, window)
        wait_showing(session, window, True)
        expect_at_rest(session, panel)

    run.__doc__ = f"A jog held when the window is {way.replace('_', ' ')}: the axis stops."
    return run


for _way in HOLD_LOST:
    SCENARIOS["jog_" + _way] = jog_hold_lost(_way)


@scenario
def step_minimised(session, panel):
    """A step move is not stopped by minimising: it ends by itself, and the
    window shows the result when it is back."""
    window = program_window(session, e2e.WINDOW_TITLE)
    choose_style(panel, 1)
    panel.type_into("txtStep", "2000")  # about 2.2 s
    panel.click("btnMove(0)")
    wait_until("the step move running in a locked window", lambda: locked_and_moving(panel), 10)
    minimise(session, window)
    time.sleep(3.0)
    back_from_minimised(session, window)
    wait_showing(session, window, True)
    wait_until("the window unlocked", lambda: enabled_of(panel) == ALL_LOCKABLE, 10)
    expect_equal("status after the move", panel.status(), STOPPED)
    expect_equal("position after the move", panel.position(), 2000)
    if session.bus_log is not None:
        sent = lines_sent(session.bus_calls())
        expect("E" not in sent, f"a stop command went out: {sent}")


def send_signal(signum):
    def send(session, window):
        del window
        session.program.send_signal(signum)
    return send


def destroy_window(session, window):
    session.xdotool("windowclose", hex(window))


def alt_f4(session, window):
    del window
    session.xdotool("key", "alt+F4")


def close_request(session, window):
    # What a task bar's or a pager's "close" sends: the window manager asks
    # the window to close.
    session.x_tool("wmctrl", "-i", "-c", hex(window))


def lose_display(session, window):
    del window
    session.kill_display()


# Ways the program ends while a motion may run, and the exit status each
# ends it with (a negative one: by that signal).
ENDINGS = {
    "sigterm": (send_signal(signal.SIGTERM), -signal.SIGTERM),
    "sighup": (send_signal(signal.SIGHUP), -signal.SIGHUP),
    "sigint": (send_signal(signal.SIGINT), -signal.SIGINT),
    "sigquit": (send_signal(signal.SIGQUIT), -signal.SIGQUIT),
    # Every other signal whose default action ends the process, a fault
    # signal too when another process sends it.
    "sigusr1": (send_signal(signal.SIGUSR1), -signal.SIGUSR1),
    "sigusr2": (send_signal(signal.SIGUSR2), -signal.SIGUSR2),
    "sigpipe": (send_signal(signal.SIGPIPE), -signal.SIGPIPE),
    "sigalrm": (send_signal(signal.SIGALRM), -signal.SIGALRM),
    "sigxcpu": (send_signal(signal.SIGXCPU), -signal.SIGXCPU),
    "sigvtalrm": (send_signal(signal.SIGVTALRM), -signal.SIGVTALRM),
    "sigrtmin": (send_signal(signal.SIGRTMIN), -signal.SIGRTMIN),
    "sigrtmax": (send_signal(signal.SIGRTMAX), -signal.SIGRTMAX),
    "sigrtmin5": (send_signal(signal.SIGRTMIN + 5), -(signal.SIGRTMIN + 5)),
    "sigsegv": (send_signal(signal.SIGSEGV), -signal.SIGSEGV),
    "sigabrt": (send_signal(signal.SIGABRT), -signal.SIGABRT),
    "sigbus": (send_signal(signal.SIGBUS), -signal.SIGBUS),
    "display_lost": (lose_display, 1),
    "destroyed": (destroy_window, 0),
    "alt_f4": (alt_f4, 0),
    "close_request": (close_request, 0),
}


def program_ends(way, awaited):
    end, status = ENDINGS[way]

    def run(session, panel):
        window = program_window(session, e2e.WINDOW_TITLE)
        if awaited:
            start_slow_step(panel)
            move = SLOW_STEP_LINE
        else:
            hold_jog(panel)
            move = JOG_LINE
        end(session, window)
        wait_until("the program ending", lambda: session.program.poll() is not None, 15)
        expect_equal("the program's exit status", session.program.returncode, status)
        expect_stopped_once_after(session, move, then=("ibonl",))

    what = "a step move awaited" if awaited else "a jog held"
    run.__doc__ = f"The program ended ({way.replace('_', ' ')}) with {what}: stop, offline, end."
    return run


for _way in ENDINGS:
    SCENARIOS["end_jog_" + _way] = program_ends(_way, awaited=False)
for _way in ("sigterm", "sighup", "display_lost", "destroyed", "sigusr2", "sigvtalrm",
             "sigrtmin5", "sigbus"):
    SCENARIOS["end_wait_" + _way] = program_ends(_way, awaited=True)


# ---- suspended from outside (Ctrl+Z)

def wait_for_state(session, wanted, what):
    return wait_until(what, lambda: session.program_state() in wanted, 10)


def lines_after_last(session, move):
    """The motion lines (queries aside) after the last `move`, and the
    driver calls after it."""
    calls = session.bus_calls()
    sent = lines_sent(calls)
    expect(move in sent, f"{move!r} never went out: {sent}")
    after = sent[len(sent) - sent[::-1].index(move):]
    return [line for line in after if not line.startswith(("%", "?"))], calls


def program_suspended(signum, awaited):
    def run(session, panel):
        if awaited:
            start_slow_step(panel)
            move = SLOW_STEP_LINE
        else:
            hold_jog(panel)
            move = JOG_LINE
        session.program.send_signal(signum)
        wait_for_state(session, ("T",), "the program suspended")
        motions, calls = lines_after_last(session, move)
        expect_equal(f"the lines after {move!r} while suspended (queries aside)", motions, ["E"])
        expect("ibonl" not in "".join(calls[-3:]) and session.program.poll() is None,
               f"the device went offline or the program ended: {calls[-3:]}")
        # Stays suspended: nothing more goes out meanwhile.
        time.sleep(0.5)
        expect_equal("the program's state a moment later", session.program_state(), "T")
        expect_equal("the calls while suspended", len(session.bus_calls()), len(calls))

        session.program.send_signal(signal.SIGCONT)
        wait_for_state(session, ("S", "R"), "the program going on after SIGCONT")
        if awaited:
            # The wait ended by its Stop.
            wait_until("the window unlocking", lambda: enabled_of(panel) == ALL_LOCKABLE, 10)
            choose_style(panel, 0)
            panel.type_into("txtSpeed", "1000")
        else:
            # The press's own release, long after: nothing more.
            panel.release()
        wait_until("the status reading 停止", lambda: panel.status() == STOPPED, 10)
        motions, _ = lines_after_last(session, move)
        expect_equal(f"the lines after {move!r} once going on", motions, ["E"])

        # The window works again: a new jog, stopped by its release.
        hold_jog(panel)
        panel.release()
        wait_until("the new jog stopped by its release", lambda: panel.status() == STOPPED, 10)
        motions, calls = lines_after_last(session, JOG_LINE)
        expect_equal("the lines after the new jog", motions, ["E"])
        expect(session.program.poll() is None, "the program ended")

    what = "a step move awaited" if awaited else "a jog held"
    run.__doc__ = (f"{signal.Signals(signum).name} with {what}: one stop, the device stays "
                   "online, the program suspended; after SIGCONT the window works again.")
    run.job_control = True
    return run


SCENARIOS["suspend_jog_sigtstp"] = program_suspended(signal.SIGTSTP, awaited=False)
SCENARIOS["suspend_jog_sigttou"] = program_suspended(signal.SIGTTOU, awaited=False)
SCENARIOS["suspend_wait_sigtstp"] = program_suspended(signal.SIGTSTP, awaited=True)


# ---- the desktop session: checkpoints, cancelled log-outs, its end

class SessionManager:
    """The suite's tiny X session manager (tiny_session_manager.cpp), one
    process of the session: commands on its input, what its client did on
    its output, one line each."""

    def __init__(self, session, path):
        import select
        import subprocess
        self._select = select
        self.process = subprocess.Popen(
            [path], env=session.base_environment(), stdin=subprocess.PIPE,
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, preexec_fn=e2e._die_with_parent,
            start_new_session=True)
        session.processes.append(("session-manager", self.process))
        self._pending = b""
        self.seen = []
        first = self.wait_for("SESSION_MANAGER=", 10)
        self.address = first.split("=", 1)[1]

    def send(self, command):
        self.process.stdin.write(command.encode() + b"\n")
        self.process.stdin.flush()

    def wait_for(self, start, timeout=10):
        """The next line of its output that begins with `start`."""
        deadline = time.monotonic() + timeout
        while True:
            while b"\n" in self._pending:
                line, self._pending = self._pending.split(b"\n", 1)
                text = line.decode(errors="replace")
                self.seen.append(text)
                if text.startswith(start):
                    e2e.trace(f"session manager: {text}")
                    return text
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                raise Failure(f"the session manager never said {start!r}: {self.seen}")
            ready, _, _ = self._select.select([self.process.stdout], [], [], remaining)
            if ready:
                chunk = os.read(self.process.stdout.fileno(), 256)
                if not chunk:
                    raise Failure(f"the session manager ended: {self.seen}")
                self._pending += chunk


def motions_after(session, move):
    motions, _ = lines_after_last(session, move)
    return motions


@scenario
def session_ends(session, panel):
    """The desktop session, through a real XSMP session manager: a checkpoint
    during a held jog, and a log-out that is then cancelled during an awaited
    step move, leave the panel running and the axis moving; the session's
    real end (save yourself with shutdown, then die) during the wait stops
    the axis, takes the device offline and ends the program."""
    manager = session.session_manager
    manager.wait_for("registered")

    hold_jog(panel)
    manager.send("checkpoint")
    manager.wait_for("saved")
    at_checkpoint = panel.position()
    wait_until("the axis running on after the checkpoint",
               lambda: panel.status() == MOVING and (panel.position() or 0) > at_checkpoint + 100,
               10)
    expect(session.program.poll() is None, "the program ended at a checkpoint")
    expect_equal("the lines after the jog at a checkpoint", motions_after(session, JOG_LINE), [])
    panel.release()
    wait_until("the jog stopped by its release", lambda: panel.status() == STOPPED, 10)
    expect_equal("the lines after the jog", motions_after(session, JOG_LINE), ["E"])

    start_slow_step(panel)
    manager.send("logout-cancel")
    manager.wait_for("cancelled")
    at_cancel = panel.position()
    wait_until("the step move going on after the cancelled log-out",
               lambda: locked_and_moving(panel) and panel.position() > at_cancel + 100, 10)
    expect(session.program.poll() is None, "the program ended at a cancelled log-out")
    expect_equal("the lines after the step at a cancelled log-out",
                 motions_after(session, SLOW_STEP_LINE), [])

    manager.send("logout")
    manager.wait_for("died")
    wait_until("the program ending", lambda: session.program.poll() is not None, 15)
    expect_equal("the program's exit status", session.program.returncode, 0)
    expect_stopped_once_after(session, SLOW_STEP_LINE, then=("ibonl",))


session_ends.session_manager = True


# ---- the guardian: the panel killed or frozen during a motion

GUARDIAN_EXE = "kerrow-control-guardian"
# The bounds the delays are held to: what the guardian's figures allow with
# room for a busy machine (its heartbeat limit is 1.5 s).
KILL_BOUND = 1.0
FREEZE_LOW, FREEZE_BOUND = 1.3, 3.0


def guardians(session):
    """Process ids of the session's guardians still running."""
    found = []
    for pid in session._token_holders():
        try:
            if os.readlink(f"/proc/{pid}/exe").endswith("/" + GUARDIAN_EXE):
                found.append(pid)
        except OSError:
            pass
    return found


def opens_of_the_controller(calls):
    return [call for call in calls if call.startswith("ibdev(0,7)")]


def stop_time_after(session, move, since, limit):
    """Polls the bus log every millisecond until a stop command follows
    `move`; returns the seconds from `since` to the moment it was seen."""
    deadline = since + limit
    while time.monotonic() < deadline:
        sent = lines_sent(session.bus_calls())
        if move in sent and "E" in sent[len(sent) - sent[::-1].index(move):]:
            return time.monotonic() - since
        time.sleep(0.001)
    raise Failure(f"no stop command within {limit} s: {lines_sent(session.bus_calls())[-6:]}")


def panels_own(call):
    """A call only the panel makes during a motion: its refresh's queries
    and reads, and the end-of-motion wait's."""
    return (call.startswith(("ibrd(", "ibrsp(", "ibwait("))
            or (call.startswith("ibwrt(") and lines_sent([call])[0].startswith(("%", "?"))))


def expect_guardians_stop(session, move, calls_before_signal):
    """The bus log: the guardian's own open of the controller, made when it
    was armed and held since: among the first `calls_before_signal` calls,
    made before the panel was signalled; after `move` and the open, beside
    the panel's refresh, exactly one stop command and the device offline;
    and nothing after."""
    calls = session.bus_calls()
    opens = opens_of_the_controller(calls)
    expect_equal("opens of board 0, address 7 (the panel's, the guardian's)", len(opens), 2)
    guardian_open = len(calls) - calls[::-1].index(opens[-1]) - 1
    expect(guardian_open < calls_before_signal,
           "the guardian opened the controller only when it had to stop the axis")
    moved = len(calls) - lines_sent_index(calls[::-1], move) - 1
    tail = [call for call in calls[max(moved, guardian_open) + 1:] if not panels_own(call)]
    expect_equal("the guardian's calls", [c.split(" =")[0].split(",")[0] for c in tail],
                 ["ibwrt(16", "ibonl(16"])
    expect_equal("its command", lines_sent(tail), ["E"])
    expect_stopped_once_after(session, move)


def lines_sent_index(calls, line):
    """The index of the first call in `calls` that sends `line`."""
    for index, call in enumerate(calls):
        if call.startswith("ibwrt(") and lines_sent([call]) == [line]:
            return index
    raise Failure(f"{line!r} never went out")


def expect_axis_at_rest(session, driver_dir):
    """Read on the session's own simulated bus, from outside the panel: the
    axis's position is the same twice, half a second apart."""
    import ctypes
    # The bus is found by these, as the panel found it.
    for name in ("KERROW_SIM_BUS", "XDG_RUNTIME_DIR"):
        if name in session.program_environment:
            os.environ[name] = session.program_environment[name]
    lib = ctypes.CDLL(os.path.join(driver_dir, "libgpib.so.0"))
    lib.ibwrt.argtypes = [ctypes.c_int, ctypes.c_char_p, ctypes.c_long]
    lib.ibrd.argtypes = [ctypes.c_int, ctypes.c_char_p, ctypes.c_long]
    ud = lib.ibdev(0, 7, 0, 11, 1, 0x140A)
    expect(ud >= 0, "the controller cannot be opened from outside")

    def position():
        lib.ibwrt(ud, b"?X1\r\n", 5)
        reply = ctypes.create_string_buffer(256)
        lib.ibrd(ud, reply, 256)
        return reply.value.decode("latin-1").strip()

    first = position()
    time.sleep(0.5)
    second = position()
    lib.ibonl(ud, 0)
    expect(first not in ("", "0"), f"the axis never moved: position {first!r}")
    expect_equal("the position half a second later", second, first)


def guardian_stops(signum, awaited):
    def run(session, panel):
        if awaited:
            start_slow_step(panel)
            move = SLOW_STEP_LINE
        else:
            hold_jog(panel)
            move = JOG_LINE
        calls_before_signal = len(session.bus_calls())
        began = time.monotonic()
        session.program.send_signal(signum)
        bound = KILL_BOUND if signum == signal.SIGKILL else FREEZE_BOUND
        delay = stop_time_after(session, move, began, bound + 2.0)
        what = "SIGKILL" if signum == signal.SIGKILL else "SIGSTOP"
        print(f"guardian: stop on the bus {delay * 1000:.0f} ms after {what}")
        expect(delay <= bound, f"the stop came {delay:.2f} s after {what}, over {bound} s")
        if signum == signal.SIGSTOP:
            expect(delay >= FREEZE_LOW, f"the stop came {delay:.2f} s after a freeze: "
                   "before the heartbeat's limit")
        wait_until("the guardian ending", lambda: not guardians(session), 5)
        expect_guardians_stop(session, move, calls_before_signal)
        expect_axis_at_rest(session, session.driver_dir)
        if signum == signal.SIGSTOP:
            session.program.kill()
            session.program.wait(5)
            # The frozen panel's end adds nothing: the guardian has gone.
            time.sleep(0.5)
            expect_guardians_stop(session, move, calls_before_signal)

    what = "a step move awaited" if awaited else "a jog held"
    run.__doc__ = (f"The panel {'killed' if signum == signal.SIGKILL else 'frozen'} with {what}: "
                   "its guardian stops the axis.")
    return run


for _signal, _name in ((signal.SIGKILL, "kill"), (signal.SIGSTOP, "freeze")):
    SCENARIOS[f"guardian_{_name}_jog"] = guardian_stops(_signal, awaited=False)
    SCENARIOS[f"guardian_{_name}_wait"] = guardian_stops(_signal, awaited=True)


def guardian_idle(signum):
    def run(session, panel):
        del panel
        expect_equal("the panel's guardians", len(guardians(session)), 1)
        session.program.send_signal(signum)
        # Longer than the heartbeat's limit, and than the guardian needs.
        time.sleep(2.5)
        calls = session.bus_calls()
        expect_equal("opens of the controller", len(opens_of_the_controller(calls)), 1)
        expect("E" not in lines_sent(calls), f"a stop command went out: {lines_sent(calls)}")
        if signum == signal.SIGKILL:
            expect_equal("guardians left", guardians(session), [])
        else:
            session.program.kill()
            session.program.wait(5)
            wait_until("the guardian ending with its panel", lambda: not guardians(session), 5)
            expect("E" not in lines_sent(session.bus_calls()), "a stop command went out")

    run.__doc__ = "Nothing moves when the panel is killed or frozen: its guardian does nothing."
    return run


def guardian_lost(signum):
    def run(session, panel):
        # As a desktop session's service manager does: orphans come to this
        # process, in the panel's session, so a frozen guardian whose panel
        # dies is never woken by the system.
        import ctypes
        PR_SET_CHILD_SUBREAPER = 36
        ctypes.CDLL(None).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)
        hold_jog(panel)
        first = guardians(session)
        expect_equal("the panel's guardians", len(first), 1)
        lost = time.monotonic()
        os.kill(first[0], signum)
        wait_until("a new guardian", lambda: [pid for pid in guardians(session)
                                             if pid not in first and
                                             e2e_state(pid) not in ("T", "Z")], 5)
        noticed = time.monotonic() - lost
        what = {signal.SIGKILL: "SIGKILL", signal.SIGTERM: "SIGTERM", signal.SIGSTOP: "SIGSTOP"}
        print(f"guardian: a new one {noticed * 1000:.0f} ms after the guardian's {what[signum]}")
        expect(noticed <= 0.5 + 0.5, f"the new guardian came {noticed:.2f} s after the loss")
        time.sleep(1.5)
        calls_before_signal = len(session.bus_calls())
        began = time.monotonic()
        session.program.send_signal(signal.SIGKILL)
        delay = stop_time_after(session, JOG_LINE, began, KILL_BOUND + 2.0)
        print(f"guardian: stop on the bus {delay * 1000:.0f} ms after the panel's SIGKILL")
        expect(delay <= KILL_BOUND, f"the stop came {delay:.2f} s after SIGKILL")
        expect(calls_before_signal > 0, "no call before the signal")
        expect_stopped_once_after(session, JOG_LINE)
        expect_axis_at_rest(session, session.driver_dir)
        if signum == signal.SIGSTOP:
            # Killed by the panel when it was replaced: it stops nothing now.
            expect(e2e_state(first[0]) in (None, "Z"), "the frozen guardian still runs")

    run.__doc__ = ("The guardian lost during a held jog (ended, or frozen under a launcher "
                   "that adopts orphans), the panel killed 1.5 s later: the new guardian stops "
                   "the axis.")
    return run


def e2e_state(pid):
    """A process's state letter, None once it is gone."""
    try:
        with open(f"/proc/{pid}/stat", encoding="latin-1") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0]
    except (OSError, IndexError):
        return None


SCENARIOS["guardian_lost_killed"] = guardian_lost(signal.SIGKILL)
SCENARIOS["guardian_lost_ended"] = guardian_lost(signal.SIGTERM)
SCENARIOS["guardian_lost_frozen"] = guardian_lost(signal.SIGSTOP)


@scenario
def guardian_stdin_closed(session, panel):
    """The panel started with standard input closed: it opens it on
    /dev/null, its guardian's connection is a socket on descriptor 3, and a
    held jog is stopped by the guardian when the panel is killed."""
    expect_equal("the panel's standard input", os.readlink(f"/proc/{session.program.pid}/fd/0"),
                 "/dev/null")
    found = guardians(session)
    expect_equal("the panel's guardians", len(found), 1)
    expect(os.readlink(f"/proc/{found[0]}/fd/3").startswith("socket:"),
           "the guardian's connection is not on descriptor 3")
    hold_jog(panel)
    calls_before_signal = len(session.bus_calls())
    began = time.monotonic()
    session.program.send_signal(signal.SIGKILL)
    delay = stop_time_after(session, JOG_LINE, began, KILL_BOUND + 2.0)
    print(f"guardian: stop on the bus {delay * 1000:.0f} ms after SIGKILL (standard input closed)")
    expect(delay <= KILL_BOUND, f"the stop came {delay:.2f} s after SIGKILL")
    wait_until("the guardian ending", lambda: not guardians(session), 5)
    expect_guardians_stop(session, JOG_LINE, calls_before_signal)


guardian_stdin_closed.stdin_closed = True


SCENARIOS["guardian_kill_idle"] = guardian_idle(signal.SIGKILL)
SCENARIOS["guardian_freeze_idle"] = guardian_idle(signal.SIGSTOP)


@scenario
def guardian_release_close(session, panel):
    """A jog released, a step move to its end, then the window closed by its
    close box: one stop, the panel's; the guardian says nothing and ends
    with the panel."""
    window = program_window(session, e2e.WINDOW_TITLE)
    hold_jog(panel)
    panel.release()
    wait_until("the axis stopped", lambda: panel.status() == STOPPED, 10)
    choose_style(panel, 1)
    panel.type_into("txtStep", "500")
    release_and_await(panel, "btnMove(0)", panel.position(), panel.position() + 500, STOPPED)
    close_request(session, window)
    wait_until("the program ending", lambda: session.program.poll() is not None, 15)
    expect_equal("the program's exit status", session.program.returncode, 0)
    wait_until("the guardian ending with its panel", lambda: not guardians(session), 5)
    time.sleep(0.5)
    calls = session.bus_calls()
    # The panel's, and its guardian's, held from its first arm.
    expect_equal("opens of the controller", len(opens_of_the_controller(calls)), 2)
    sent = lines_sent(calls)
    motions = [line for line in sent if not line.startswith(("%", "?"))]
    expect_equal("the motions and stops", motions[-3:], [JOG_LINE, "E", "X1L100R200F1000P500UG"])
    expect_equal("stop commands", sent.count("E"), 1)
    expect_equal("the last call", calls[-1].split("(", 1)[0], "ibonl")
# ---- nothing the operator does during a held jog leaves the axis running

# Every control the keyboard can reach, in no particular order.
FOCUSABLE = ("cmbBoardNumber", "cmbAddress", "cmbAxis", "txtLSpeed", "txtRate", "txtSpeed",
             "optMoveStyle(0)", "optMoveStyle(1)", "optMoveStyle(2)", "txtStep", "cmbOrg",
             "btnClose", "txtPosition", "btnSetPosition", "txtStatus", "btnMove(1)", "btnStop",
             "btnMove(0)")


def focused_control(panel):
    return next((name for name in FOCUSABLE if panel.focused(name)), None)


def tab_to(session, panel, name, limit=20):
    """Tab until `name` holds the keyboard focus, as an operator would."""
    for _ in range(limit):
        current = focused_control(panel)
        if current == name:
            return
        session.xdotool("key", "Tab")
        wait_until(f"the focus moving on from {current}",
                   lambda: focused_control(panel) != current, 5)
    raise Failure(f"{name} never took the focus with Tab")


def refreshed_twice(panel):
    """Waits for two more positions from the refresh: the program has handled
    the input made before them."""
    seen = panel.position()
    first = wait_until("the refresh going on", lambda: (panel.position() or 0) > (seen or 0)
                       and panel.position(), 5)
    wait_until("the refresh going on again", lambda: (panel.position() or 0) > first, 5)


def wheel_over(name):
    def turn(session, panel):
        panel.point_at(name)
        session.xdotool("click", "5")  # one notch down
    return turn


def tab_and_down(name):
    def keys(session, panel):
        tab_to(session, panel, name)
        session.xdotool("key", "Down")
    return keys


# Ways a selection is tried while the mouse holds the jog.
SELECTION_TRIES = {
    "wheel_address": wheel_over("cmbAddress"),
    "wheel_board": wheel_over("cmbBoardNumber"),
    "keys_address": tab_and_down("cmbAddress"),
    "keys_styles": tab_and_down("optMoveStyle(0)"),
}


def expect_no_reopen_after(session, move):
    calls = session.bus_calls()
    jog = max(i for i, call in enumerate(calls) if move in call)
    reopened = [call for call in calls[jog:] if call.startswith(("ibdev", "ibonl", "ibconfig"))]
    # The guardian's own open when it was armed, which may come just after
    # the jog's line: an open alone, where the panel's re-open would first
    # take its device offline.
    if reopened and reopened[0].startswith("ibdev(0,7)"):
        reopened = reopened[1:]
    expect(not reopened, f"the device was re-opened during the hold: {reopened}")


def hold_selection(way):
    attempt = SELECTION_TRIES[way]

    def run(session, panel):
        hold_jog(panel)
        attempt(session, panel)
        refreshed_twice(panel)
        for name, wanted in (("cmbBoardNumber", "0"), ("cmbAddress", "7"),
                             ("cmbAxis", "Axis1(X)")):
            expect_equal(f"{name} during the hold", panel.text(name), wanted)
        expect_equal("the move styles during the hold",
                     [i for i in range(3) if panel.checked(f"optMoveStyle({i})")], [0])
        expect_equal("status during the hold", panel.status(), MOVING)
        panel.release()
        wait_until("the axis stopped after the release", lambda: panel.status() == STOPPED, 5)
        expect_stopped_once_after(session, JOG_LINE)
        expect_no_reopen_after(session, JOG_LINE)

    run.__doc__ = (f"A jog held while the operator tries a selection ({way.replace('_', ' ')}): "
                   "refused, and the release stops the axis on the device it runs on.")
    return run


for _way in SELECTION_TRIES:
    SCENARIOS["hold_" + _way] = hold_selection(_way)


@scenario
def hold_key_stop(session, panel):
    """Stop worked from the keyboard while the mouse holds the jog: the stop
    goes out at once, and the release sends nothing more."""
    hold_jog(panel)
    tab_to(session, panel, "btnStop")
    session.xdotool("key", "space")
    wait_until("the axis stopped with the button still held",
               lambda: panel.status() == STOPPED, 5)
    panel.release()
    expect_at_rest(session, panel)


@scenario
def hold_key_close(session, panel):
    """閉じる worked from the keyboard while the mouse holds the jog: one stop,
    the device offline, the program ends."""
    hold_jog(panel)
    tab_to(session, panel, "btnClose")
    session.xdotool("key", "space")
    wait_until("the program ending", lambda: session.program.poll() is not None, 15)
    expect_equal("the program's exit status", session.program.returncode, 0)
    panel.release()
    expect_stopped_once_after(session, JOG_LINE, then=("ibonl",))


@scenario
def hold_second_button(session, panel):
    """A right click during a jog held with the left button sends nothing;
    the left button's release stops the axis, once."""
    hold_jog(panel)
    session.xdotool("click", "3")
    refreshed_twice(panel)
    expect_equal("status after the second button", panel.status(), MOVING)
    panel.release()
    expect_at_rest(session, panel)
    sent = lines_sent(session.bus_calls())
    expect_equal("jog lines sent", sent.count(JOG_LINE), 1)


def broken_position(kind):
    def run(session, panel):
        expect_equal("position at start", panel.text("txtPosition"), "")
        panel.press("btnMove(0)")
        wait_until("the axis running", lambda: panel.status() == MOVING, 10)
        # A while of refreshes: the status always read whole, no number shown.
        samples = []
        began = time.monotonic()
        while time.monotonic() - began < 1.5:
            samples.append((panel.status(), panel.text("txtPosition")))
            time.sleep(0.05)
        expect(all(sample == (MOVING, "") for sample in samples),
               f"during the jog (status, position) was not always ({MOVING}, ''): "
               f"{sorted(set(samples))}")
        panel.release()
        wait_until("the axis stopped after the release", lambda: panel.status() == STOPPED, 5)
        expect_equal("position after the release", panel.text("txtPosition"), "")
        expect_stopped_once_after(session, JOG_LINE)
        drops = [call for call in session.bus_calls() if call.endswith(",4096)")]
        if kind == "long":
            expect(drops, "the long reply's tail was never read away")
        else:
            expect(not drops, f"a short reply was read on: {drops[:3]}")

    run.__doc__ = (f"A controller whose position reply is {kind}: the position box stays "
                   "empty, the status is read whole, the jog stops.")
    return run


SCENARIOS["position_garbage"] = broken_position("garbage")
SCENARIOS["position_long"] = broken_position("long")


@scenario
def no_driver(session, panel):
    """kerrow-control with no driver library on the search path: the status
    box says GPIB接続エラー, one message box at start says what to do (from a
    build tree: the command that runs it on the simulator's library), and a
    line on standard error names the files tried."""
    expect_equal("status", panel.status(), CONNECT_ERROR)
    expect_equal("position", panel.text("txtPosition"), "")

    def advice_box():
        boxes = [(w, labels) for w, labels in message_boxes(panel)
                 if any("GPIB バスを使えません" in text for text in labels)]
        return boxes[0] if boxes else None
    box, labels = wait_until("a message box with the advice", advice_box, 10)
    advice = next(text for text in labels if "GPIB バスを使えません" in text)
    expect("LD_LIBRARY_PATH=" in advice and "kerrow_sim_driver" in advice,
           f"the advice has no build-tree command: {advice!r}")
    expect_equal("the message box's title", box.name, e2e.PROGRAM_TITLE)
    buttons = [a for a in panel.descendants(box) if a.getRole() == panel.pyatspi.ROLE_PUSH_BUTTON]
    expect_equal("the message box's buttons", [b.name for b in buttons], ["OK"])
    expect_equal("status with the box up", panel.status(), CONNECT_ERROR)
    panel.click(buttons[0])
    wait_until("the advice closing", lambda: advice_box() is None, 10)

    wait_until("the line on standard error naming the files tried",
               lambda: "libgpib.so.0" in session.program_output(), 5)
    expect_equal("status after the advice", panel.status(), CONNECT_ERROR)
    window = program_window(session, e2e.WINDOW_TITLE)
    panel.click("btnClose")
    expect_program_ends(session, window)


# ---- the held jog on a bus with faults switched on meanwhile (a controller
# that stops answering, a stop that does not go out)

bus_fault_scenarios.register(SCENARIOS, sys.modules[__name__])


# ---- running one

def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--driver-dir", help="first folder of the loader's search path")
    parser.add_argument("--bus-log", action="store_true",
                        help="the driver in --driver-dir is the suite's bus log: keep its record")
    parser.add_argument("--limit", type=int, default=100, help="seconds for the whole run")
    parser.add_argument("--desktop", choices=sorted(e2e.DESKTOPS), default="openbox",
                        help="window manager or compositor of the session")
    parser.add_argument("--screen", default="1024x768", help="the screen's size, WIDTHxHEIGHT")
    parser.add_argument("--env", action="append", default=[], metavar="NAME=VALUE",
                        help="a variable of the program's environment")
    parser.add_argument("--session-manager", help="the suite's tiny X session manager")
    parser.add_argument("scenario", choices=sorted(SCENARIOS))
    args = parser.parse_args()

    missing = e2e.missing_tools(args.desktop)
    if missing:
        print("cannot run here, missing: " + ", ".join(missing), file=sys.stderr)
        # In CI the suite must run: a missing tool is a failure there.
        return 1 if os.environ.get("CI") == "true" else e2e.SKIP

    if getattr(SCENARIOS[args.scenario], "session_manager", False) and not args.session_manager:
        print("cannot run here, missing: the suite's session manager (libsm-dev, libice-dev)",
              file=sys.stderr)
        return 1 if os.environ.get("CI") == "true" else e2e.SKIP

    e2e.end_by_signal_or_after(args.limit)

    if args.scenario == "no_driver" and e2e.system_has_library("libgpib.so.0"):
        print("cannot run here: the system has a libgpib.so.0 of its own", file=sys.stderr)
        return e2e.SKIP

    extra_env = {}
    if args.driver_dir:
        extra_env["LD_LIBRARY_PATH"] = os.path.abspath(args.driver_dir)
    elif args.scenario == "no_driver":
        extra_env["LD_LIBRARY_PATH"] = ""
    if args.scenario == "no_driver":
        e2e.use_real_driver_title()
    extra_env.update(variable.split("=", 1) for variable in args.env)

    began = time.monotonic()
    session = e2e.Session(desktop=args.desktop,
                          screen=tuple(int(v) for v in args.screen.split("x")))
    try:
        with session:
            session.start()
            e2e.trace(f"display {session.display or session.wayland_display}, buses and "
                      f"{args.desktop} up")
            if getattr(SCENARIOS[args.scenario], "session_manager", False):
                session.session_manager = SessionManager(session, args.session_manager)
                extra_env["SESSION_MANAGER"] = session.session_manager.address
            session.start_program([args.program], extra_env, bus_log=args.bus_log,
                                  job_control=getattr(SCENARIOS[args.scenario], "job_control",
                                                      False),
                                  stdin_closed=getattr(SCENARIOS[args.scenario], "stdin_closed",
                                                       False))
            session.driver_dir = args.driver_dir and os.path.abspath(args.driver_dir)
            panel = e2e.Panel(session).attach()
            if args.scenario != "no_driver":
                wait_until("the panel showing 停止 at start",
                           lambda: panel.status() == STOPPED, 10)
            SCENARIOS[args.scenario](session, panel)
    except Exception as error:  # noqa: BLE001  (every way of failing is reported the same)
        if not isinstance(error, (Failure, Interrupted)):
            traceback.print_exc()
        print(f"FAILED {args.scenario}: {error}", file=sys.stderr)
        output = session.program_output().strip()
        if output:
            print("program output:\n" + output[-2000:], file=sys.stderr)
        return 1
    print(f"{args.scenario}: passed in {time.monotonic() - began:.1f} s")
    return 0


if __name__ == "__main__":
    sys.exit(main())
