#!/usr/bin/python3
"""The panel on its operators' desktops: end-to-end scenarios.

    run_desktop_scenario.py --program PATH [--driver-dir DIR] [--desktop D]
                            [--screen WxH] [--env NAME=VALUE]... SCENARIO

The same runner as run_scenario.py (same options, same session), with the
scenarios of the desktop: what a screen reader reads and hears, minimised
windows coming back, the keyboard during a wait, the windows on a small
scaled screen, the Wayland sessions with and without X, and a start with no
display at all.
"""

import copy
import os
import select
import subprocess
import sys
import time

# No __pycache__ in the source tree.
sys.dont_write_bytecode = True
import kerrow_e2e as e2e  # noqa: E402
import run_scenario as base  # noqa: E402
from kerrow_e2e import Failure, wait_until  # noqa: E402
from run_scenario import (ALL_LOCKABLE, MOVING, STOPPED, choose_style, enabled_of,  # noqa: E402
                          expect, expect_equal, locked_and_moving, program_window, scenario)

DIALOG_TITLE = e2e.DIALOG_TITLE

# What a screen reader reads for each control: the caption it shows, for a
# text box the caption of the label beside it, for a drop-down list (the
# desktop's custom) the entry it shows, its label coming from the
# labelled-by relation.
SPOKEN = {
    "Frame1": "ｺﾝﾄﾛｰﾗ設定", "Label1": "GPIBﾎﾞｰﾄﾞ番号：", "cmbBoardNumber": "0",
    "Label2": "GPIBｱﾄﾞﾚｽ：", "cmbAddress": "7", "Label3": "駆動軸：", "cmbAxis": "Axis1(X)",
    "Frame2": "駆動速度設定", "Label4": "初速度(L)：", "txtLSpeed": "初速度(L)：", "Label8": "pps",
    "Label5": "加減速ﾚｰﾄ(R)：", "txtRate": "加減速ﾚｰﾄ(R)：", "Label6": "駆動速度（F)：",
    "txtSpeed": "駆動速度（F)：", "Label9": "pps", "Frame3": "駆動方法設定",
    "optMoveStyle(0)": "連続移動", "optMoveStyle(1)": "ｽﾃｯﾌﾟ移動", "txtStep": "ｽﾃｯﾌﾟ移動",
    "Label10": "ﾊﾟﾙｽ", "optMoveStyle(2)": "原点復帰", "cmbOrg": "ORG 1", "btnClose": "閉じる",
    "Label11": "ポジション：", "txtPosition": "ポジション：", "btnSetPosition": "ﾎﾟｼﾞｼｮﾝ設定",
    "Label12": "ステータス：", "txtStatus": "ステータス：", "btnMove(1)": "＜（－）移動",
    "btnStop": "停止", "btnMove(0)": "移動（＋）＞",
}
LABELLED_BY = {
    "cmbBoardNumber": "Label1", "cmbAddress": "Label2", "cmbAxis": "Label3",
    "txtLSpeed": "Label4", "txtRate": "Label5", "txtSpeed": "Label6",
    "txtPosition": "Label11", "txtStatus": "Label12",
}
CLOSE_BOX = "閉じる"


def labels_of(panel, name):
    """The accessible objects that label a control (labelled-by)."""
    labels = []
    for relation in panel.control(name).getRelationSet():
        if relation.getRelationType() == panel.pyatspi.RELATION_LABELLED_BY:
            labels += [relation.getTarget(i) for i in range(relation.getNTargets())]
    return labels


class TextChanges:
    """The text-changed events of one accessible object, as a screen reader
    hears them: (kind, text), kind "insert" or "delete"."""

    def __init__(self, panel, name):
        from gi.repository import Atspi, GLib
        self.context = GLib.MainContext.default()
        self.path = panel.control(name).path
        self.seen = []
        self.listener = Atspi.EventListener.new(self._event)
        self.listener.register("object:text-changed")

    def _event(self, event):
        if event.source is not None and event.source.path == self.path:
            kind = event.type.rsplit(":", 1)[-1]
            self.seen.append((kind, event.any_data))

    def pump(self):
        while self.context.iteration(False):
            pass
        return self.seen

    def close(self):
        self.listener.deregister("object:text-changed")


def iconic(session, window):
    """Minimised (iconic) in the eyes of the X server and window manager."""
    state = session.xprop("-id", hex(window), "WM_STATE", "_NET_WM_STATE")
    return "window state: Iconic" in state or "_NET_WM_STATE_HIDDEN" in state


def viewable(session, window):
    return "Map State: IsViewable" in session.x_tool("xwininfo", "-id", hex(window))


# A property of the test's own, set on the window to learn that the spy is
# listening.
SPY_PING = "_KERROW_E2E_SPY_PING"


def minimise_and_see_it_back(session, window, what):
    """Asks the window manager to minimise `window`, as its minimise button
    does (WM_CHANGE_STATE to the iconic state), and demands it back on the
    screen within two seconds. Returns whether the manager minimised it at
    all (some refuse a window that asks for no minimise button): every
    change of its state is recorded meanwhile."""
    # The spy follows only properties whose names exist when it starts.
    session.xprop("-id", hex(window), "-f", SPY_PING, "8s", "-set", SPY_PING, "starting")
    spy = subprocess.Popen(["xprop", "-spy", "-id", hex(window), "WM_STATE", SPY_PING],
                           env=session.base_environment(), stdout=subprocess.PIPE,
                           stderr=subprocess.DEVNULL)
    try:
        # The spy is known to be listening once it has reported a change of
        # a property of the test's own on the window; only then is the
        # window minimised, so that no change of its state can come before
        # the spy hears of it, however loaded the machine. (It may print
        # its first readings before it listens: the property is changed
        # again until a change comes through.)
        seen = ""
        deadline = time.monotonic() + 10
        for ping in range(1000):
            session.xprop("-id", hex(window), "-f", SPY_PING, "8s", "-set", SPY_PING,
                          f"listening {ping}")
            ready, _, _ = select.select([spy.stdout], [], [], 0.2)
            if ready:
                # Straight from the pipe: a buffered reader would keep lines
                # that select() no longer sees.
                chunk = os.read(spy.stdout.fileno(), 4096).decode(errors="replace")
                expect(chunk != "", "xprop -spy ended")
                seen += chunk
            if '"listening ' in seen:
                break
            expect(time.monotonic() < deadline,
                   "xprop -spy reported no change of the test's property within 10 s")
        session.xdotool("windowminimize", hex(window))
        time.sleep(0.3)
        wait_until(f"{what} back on the screen",
                   lambda: not iconic(session, window) and viewable(session, window), 2)
        time.sleep(0.2)
    finally:
        spy.terminate()
        states = spy.communicate(timeout=5)[0].decode(errors="replace")
    # The spy reads the property when told of a change, so a window that
    # came back at once may be read as Normal twice; two changes after the
    # readings before the minimise are the minimise and the return all the
    # same.
    changes = states.count("window state:")
    minimised = "window state: Iconic" in states or changes >= 2
    e2e.trace(f"{session.desktop} {'minimised' if minimised else 'did not minimise'} {what}")
    return minimised


def do_action(accessible):
    """Works a control through the accessibility interface (its first
    action, "Press" for a button): where no pointer can reach it."""
    accessible.queryAction().doAction(0)


# ---- the window's hints under another window manager

@scenario
def hints(session, panel):
    """The window's properties under the session's window manager: title,
    fixed size, no minimise or maximise asked for and none offered, out of
    the task bar; the dialog likewise."""
    def check(window, title, size):
        props = session.xprop("-id", hex(window))
        expect(f'_NET_WM_NAME(UTF8_STRING) = "{title}"' in props, f"title not {title!r}")
        expect(f"program specified minimum size: {size[0]} by {size[1]}" in props
               and f"program specified maximum size: {size[0]} by {size[1]}" in props,
               f"size not fixed at {size}:\n{props}")
        state = next((l for l in props.splitlines() if l.startswith("_NET_WM_STATE(")), "")
        expect("_NET_WM_STATE_SKIP_TASKBAR" in state, f"not out of the task bar: {state}")
        allowed = next((l for l in props.splitlines()
                        if l.startswith("_NET_WM_ALLOWED_ACTIONS")), "")
        expect("_NET_WM_ACTION_CLOSE" in allowed, f"cannot be closed: {allowed}")
        for action in ("MINIMIZE", "MAXIMIZE_HORZ", "MAXIMIZE_VERT", "RESIZE"):
            expect(f"_NET_WM_ACTION_{action}" not in allowed,
                   f"{session.desktop} offers {action}: {allowed}")
        # A window cannot refuse full screen through its hints; some
        # managers offer it all the same.
        e2e.trace(f"{session.desktop} offers full screen for {title}: "
                  f"{'_NET_WM_ACTION_FULLSCREEN' in allowed}")

    check(program_window(session, e2e.WINDOW_TITLE), e2e.WINDOW_TITLE, e2e.CLIENT_SIZE)
    panel.click("btnSetPosition")
    dialog = wait_until("the dialog", lambda: panel.top_level("dlgSetPosition"), 10)
    check(program_window(session, DIALOG_TITLE), DIALOG_TITLE, (194, 81))
    panel.click(panel.find(dialog, "CancelButton"))
    wait_until("the dialog closing", lambda: panel.top_level("dlgSetPosition") is None, 10)


# ---- what a screen reader reads and hears

@scenario
def names(session, panel):
    """Every control named as the operator reads it, the boxes and lists
    labelled by their labels, no identifier read, the move buttons' names
    following their captions, and the status box's changes heard."""
    del session
    expect_equal("the main window's name", panel.window.name, e2e.WINDOW_TITLE)
    for name, spoken in SPOKEN.items():
        accessible = panel.control(name)
        expect_equal(f"{name}'s name", accessible.name, spoken)
        expect_equal(f"{name}'s description", accessible.description, "")
    for name, label in LABELLED_BY.items():
        paths = [target.path for target in labels_of(panel, name)]
        expect(panel.control(label).path in paths,
               f"{name} is not labelled by {label}: {[t.name for t in labels_of(panel, name)]}")
    identifiers = set(SPOKEN) | {n.replace("(", "_").replace(")", "") for n in SPOKEN}
    for accessible in [panel.window] + list(panel.descendants(panel.window)):
        for text in (accessible.name, accessible.description):
            expect(not any(identifier in text for identifier in identifiers),
                   f"an identifier is read aloud: {text!r}")

    choose_style(panel, 2)
    wait_until("both move buttons named 原点復帰開始",
               lambda: panel.caption("btnMove(0)") == panel.caption("btnMove(1)") == "原点復帰開始",
               5)
    choose_style(panel, 0)

    # A jog: the status goes 停止 → 動作中 → 停止, and the screen reader is
    # told each time.
    changes = TextChanges(panel, "txtStatus")
    try:
        panel.press("btnMove(0)")
        wait_until("the axis moving", lambda: panel.status() == MOVING, 10)
        panel.release()
        wait_until("the axis stopped", lambda: panel.status() == STOPPED, 10)

        def heard():
            inserted = [text for kind, text in changes.pump() if kind == "insert"]
            return MOVING in inserted and STOPPED in inserted[inserted.index(MOVING):]
        wait_until("the screen reader told of 動作中, then of 停止", heard, 5)
    finally:
        changes.close()


# ---- minimised windows

@scenario
def minimise(session, panel):
    """The panel and the preset dialog minimised from the window manager come
    straight back, the dialog still working, and a minimise during the wait
    for a step move leaves the move and its wait undisturbed."""
    window = program_window(session, e2e.WINDOW_TITLE)
    minimised = minimise_and_see_it_back(session, window, "the panel")
    # openbox offers minimise whatever the window asks for: there the window
    # must have been minimised, or the test proves nothing.
    expect(minimised or session.desktop != "openbox", "openbox did not minimise the panel")
    expect_equal("status after the minimise", panel.status(), STOPPED)

    panel.click("btnSetPosition")
    dialog = wait_until("the dialog", lambda: panel.top_level("dlgSetPosition"), 10)
    minimise_and_see_it_back(session, program_window(session, DIALOG_TITLE), "the preset dialog")
    panel.click(panel.find(dialog, "CancelButton"))
    wait_until("the dialog closing on Cancel",
               lambda: panel.top_level("dlgSetPosition") is None, 10)

    choose_style(panel, 1)
    panel.type_into("txtStep", "3000")  # about 3.2 s
    panel.click("btnMove(0)")
    wait_until("the step move running in a locked window", lambda: locked_and_moving(panel), 10)
    minimise_and_see_it_back(session, window, "the panel during the wait")
    expect(panel.status() == MOVING or panel.position() == 3000,
           f"the move did not go on: {panel.status()} at {panel.position()}")
    wait_until("the move's end", lambda: enabled_of(panel) == ALL_LOCKABLE, 10)
    expect_equal("status after the move", panel.status(), STOPPED)
    expect_equal("position after the move", panel.position(), 3000)


# ---- the keyboard during the wait

@scenario
def focus_wait(session, panel):
    """During the wait for a step move the keys go to Stop, not to the
    initial speed; afterwards to the pressed button. Enter on Stop stops the
    axis."""
    del session
    choose_style(panel, 1)
    panel.type_into("txtStep", "2500")  # about 2.7 s
    panel.click("btnMove(0)")
    wait_until("the step move running in a locked window", lambda: locked_and_moving(panel), 10)
    wait_until("the focus on btnStop during the wait", lambda: panel.focused("btnStop"), 3)
    panel.type_keys("7")
    wait_until("the move's end", lambda: enabled_of(panel) == ALL_LOCKABLE, 10)
    expect_equal("txtLSpeed after a key typed during the wait", panel.text("txtLSpeed"), "100")
    expect_equal("position after the move", panel.position(), 2500)
    wait_until("the focus back on btnMove(0)", lambda: panel.focused("btnMove(0)"), 3)

    panel.type_into("txtStep", "4000")
    panel.click("btnMove(1)")
    wait_until("the step move back running in a locked window",
               lambda: locked_and_moving(panel), 10)
    wait_until("the focus on btnStop", lambda: panel.focused("btnStop"), 3)
    panel.session.xdotool("key", "Return")
    wait_until("the window unlocking after Enter", lambda: enabled_of(panel) == ALL_LOCKABLE, 5)
    stopped_at = panel.position()
    expect(stopped_at is not None and -1500 < stopped_at < 2500,
           f"Enter on Stop did not stop the move: at {stopped_at}")
    expect_equal("status after Enter", panel.status(), STOPPED)
    wait_until("the focus back on btnMove(1)", lambda: panel.focused("btnMove(1)"), 3)


# ---- a small screen at 125 %

def expect_wholly_on_screen(session, window, what, wanted_left):
    x, y, width, height = session.geometry(window)
    left, right, top, bottom = session.frame_extents(window)
    screen_width, screen_height = session.screen
    e2e.trace(f"{what}: client area {width}x{height} at {x},{y}, frame {left},{right},{top},"
              f"{bottom}")
    expect(x - left >= 0 and y - top >= 0 and x + width + right <= screen_width
           and y + height + bottom <= screen_height,
           f"{what} is not wholly on the {screen_width}x{screen_height} screen: "
           f"{width}x{height} at {x},{y} with frame {left},{right},{top},{bottom}")
    # Moved just as far as needed: up to the lower edge, not further, and
    # not sideways, where it fits.
    expect(abs(y + height + bottom - screen_height) <= 1,
           f"{what} moved further than needed: its lower edge at {y + height + bottom}")
    expect(abs(x - wanted_left) <= 1, f"{what} moved sideways: at {x}, not {wanted_left}")


@scenario
def laptop_125(session, panel):
    """On a 1366x768 screen at 125 % both windows lie wholly on the screen,
    moved up just enough, and keep their place from the left."""
    window = program_window(session, e2e.WINDOW_TITLE)
    _, _, width, height = session.geometry(window)
    expect_equal("the client area's size at 125 %", (width, height), (563, 429))
    expect_wholly_on_screen(session, window, "the panel", round(316 * 1.25))
    panel.click("btnSetPosition")
    dialog = wait_until("the dialog", lambda: panel.top_level("dlgSetPosition"), 10)
    expect_wholly_on_screen(session, program_window(session, DIALOG_TITLE), "the preset dialog",
                            round(522 * 1.25))
    panel.click(panel.find(dialog, "CancelButton"))
    wait_until("the dialog closing", lambda: panel.top_level("dlgSetPosition") is None, 10)
    # Still usable: the move buttons and Stop are on the screen.
    panel.click("btnStop")
    expect_equal("status after Stop", panel.status(), STOPPED)


# ---- a second panel on the display

IN_USE = "他のパネルで使用中"


def start_second_panel(session):
    """The same program started again on the session's display, as the
    operator starts it from the menu while the first runs; the second
    panel's accessible side and its main window on the X server."""
    second = session._start("second-program", list(session.program.args),
                            session.program_environment)
    other = copy.copy(session)
    other.program = second
    panel = e2e.Panel(other).attach()

    def window():
        for candidate in session.client_windows():
            if session.window_pid(candidate) == second.pid:
                return candidate
        return None
    return second, panel, wait_until("the second panel's window", window, 10)


def expect_a_title_bar_away(session, first, second):
    x1, y1, width, height = session.geometry(first)
    x2, y2, _, _ = session.geometry(second)
    _, _, top, _ = session.frame_extents(first)
    e2e.trace(f"the first panel at {x1},{y1}, the second at {x2},{y2}, title bar {top}")
    expect((x2, y2) != (x1, y1), "the second window opened exactly over the first")
    # Down and right by a title bar, where the screen has room for it.
    expect(abs(x2 - x1 - top) <= 1 and abs(y2 - y1 - top) <= 1,
           f"the second window is at {x2},{y2}, not a title bar ({top}) from {x1},{y1}")
    left, right, top2, bottom = session.frame_extents(second)
    screen_width, screen_height = session.screen
    expect(x2 - left >= 0 and y2 - top2 >= 0 and x2 + width + right <= screen_width
           and y2 + height + bottom <= screen_height, "the second window is not wholly on screen")


def step_list(panel, name, key, wanted):
    """Picks an entry of the drop-down list `name` as an operator does: a
    click opens the list, `key` ("Up" or "Down") moves to the next entry,
    or with None stays on the chosen one, and Return takes it. Waits for the
    list to show `wanted`."""
    panel.click(name)
    wait_until(f"{name}'s list open",
               lambda: panel.pyatspi.STATE_EXPANDED in panel.states(name), 5)
    panel.session.xdotool("key", *([key] if key else []), "Return")
    wait_until(f"{name} showing {wanted}", lambda: panel.control(name).name == wanted, 5)


def end_second_panel(second_panel, second):
    second_panel.click("btnClose")
    wait_until("the second panel ending", lambda: second.poll() is not None, 10)
    expect_equal("the second panel's exit status", second.returncode, 0)


@scenario
def second_window(session, panel):
    """A second panel started while the first runs opens its window a title
    bar down and right of the first, not exactly over it. On a bus of its
    own (kerrow-control-sim's built-in board) it drives its own controller;
    once it has ended, a third opens where the second was."""
    del panel
    first = program_window(session, e2e.WINDOW_TITLE)
    second, second_panel, window = start_second_panel(session)
    expect_a_title_bar_away(session, first, window)
    wait_until("the second panel showing 停止", lambda: second_panel.status() == STOPPED, 10)
    step_list(second_panel, "cmbAddress", "Up", "6")
    wait_until("nothing found at address 6",
               lambda: second_panel.status() == "デバイスが見つかりません", 10)
    step_list(second_panel, "cmbAddress", "Down", "7")
    wait_until("the second panel back at 停止", lambda: second_panel.status() == STOPPED, 10)
    end_second_panel(second_panel, second)

    third, third_panel, window = start_second_panel(session)
    expect_a_title_bar_away(session, first, window)
    end_second_panel(third_panel, third)


def remove_lock_files(session):
    """Removes the files of the controller locks the first panel holds, as
    a clean-up of /run/lock or the user who made them (which the sticky
    folder allows) may while it runs; the files as lslocks shows them."""
    listed = subprocess.run(["lslocks", "--noheadings", "--raw", "--output", "PID,PATH"],
                            capture_output=True, text=True, check=True).stdout
    removed = []
    for line in listed.splitlines():
        pid, _, path = line.partition(" ")
        if int(pid) == session.program.pid and ".board0.pad7.lock" in path:
            os.unlink(path)
            removed.append(path)
    e2e.trace(f"removed {removed}")
    expect(len(removed) == 1, f"the first panel's lock file of address 7: {removed}")


def second_panel_refused(ending, remove_file=False):
    """Two panels on one shared simulated bus: the second finds the
    controller at board 0, address 7 held by the first and says so (also
    once the first's lock file was removed), sends it nothing while the
    first drives it, and opens it once the first has let go (closed, or
    killed with SIGKILL) and the address is chosen again (another entry and
    back, or the same picked again)."""
    def run(session, panel):
        first = program_window(session, e2e.WINDOW_TITLE)
        if remove_file:
            remove_lock_files(session)
        second, second_panel, window = start_second_panel(session)
        expect_a_title_bar_away(session, first, window)
        wait_until(f"the second panel showing {IN_USE}",
                   lambda: second_panel.status() == IN_USE, 10)
        expect_equal("the second panel's position box", second_panel.text("txtPosition"), "")

        # The first goes on driving its controller undisturbed, brought to
        # the front as the operator brings it, with a click on its title bar;
        # its wait ends by the controller's own request.
        panel.click_at(*session.title_bar(first))
        wait_until("the first panel active",
                   lambda: panel.pyatspi.STATE_ACTIVE in set(panel.window.getState().getStates()),
                   5)
        choose_style(panel, 1)
        panel.type_into("txtStep", "300")
        panel.click("btnMove(0)")
        wait_until("the first panel's step move ending", lambda: panel.position() == 300, 10)
        wait_until("the first panel unlocked", lambda: enabled_of(panel) == ALL_LOCKABLE, 10)
        expect_equal("the second panel's status meanwhile", second_panel.status(), IN_USE)

        if ending == "closed":
            panel.click("btnClose")
        else:
            session.program.kill()
        wait_until(f"the first panel {ending}", lambda: session.program.poll() is not None, 10)
        if ending == "closed":
            # Another address, then 7 again.
            step_list(second_panel, "cmbAddress", "Up", "6")
            step_list(second_panel, "cmbAddress", "Down", "7")
        else:
            # 7 picked again from the open list.
            step_list(second_panel, "cmbAddress", None, "7")
        wait_until("the second panel showing 停止", lambda: second_panel.status() == STOPPED, 10)
        expect_equal("the position the first left", second_panel.position(), 300)
        end_second_panel(second_panel, second)
    run.__doc__ = second_panel_refused.__doc__
    return run


for _ending in ("closed", "killed"):
    base.SCENARIOS["second_panel_refused_" + _ending] = second_panel_refused(_ending)
base.SCENARIOS["second_panel_refused_file_removed"] = second_panel_refused("closed", True)


# ---- Wayland

def wayland_toplevels(session):
    """The ids of the xdg toplevels the program made, in order, from its
    Wayland protocol log."""
    import re
    return re.findall(r"get_toplevel\(new id xdg_toplevel@(\d+)\)", session.program_output())


def title_bar_of(panel, window, title):
    """The window's own title bar: the label with its whole title and the
    bar's buttons (only the close box)."""
    for accessible in panel.descendants(window):
        if accessible.getRoleName() == "label" and accessible.name == title:
            bar = accessible.parent
            buttons = [c for c in panel.children(bar) if c.getRoleName() == "push button"]
            return accessible, buttons
    raise Failure(f"no title bar showing {title!r}")


@scenario
def wayland_x(session, panel):
    """A Wayland session that offers X: the panel runs on X by itself, with
    its place asked for and its type one that task bars leave out. (Weston's
    X window manager has no task bar: it rewrites the window's state without
    the task-bar rule, and it places windows itself.)"""
    del panel
    window = program_window(session, e2e.WINDOW_TITLE)
    kind = session.xprop("-id", hex(window), "_NET_WM_WINDOW_TYPE")
    expect("_NET_WM_WINDOW_TYPE_UTILITY" in kind, f"not a utility window: {kind}")
    e2e.trace("state as Weston left it: " + session.xprop("-id", hex(window), "_NET_WM_STATE"))
    hints = session.xprop("-id", hex(window), "WM_NORMAL_HINTS")
    expect("user specified location: 316, 303" in hints, f"no place asked for: {hints}")
    expect("wl_display" not in session.program_output(),
           "the program spoke Wayland:\n" + session.program_output()[-2000:])


@scenario
def wayland_user_choice(session, panel):
    """The user's QT_QPA_PLATFORM=wayland wins over X on a session that
    offers both."""
    del panel
    wait_until("the panel's window on Wayland", lambda: wayland_toplevels(session), 5)
    expect(not session.program_windows(), "the program made a window on X")


@scenario
def wayland_only(session, panel):
    """Wayland with no X: the panel runs and stays usable. Its windows have
    their own title bars (the whole title, a close box, no minimise or
    maximise button), a fixed size, and the preset dialog is transient for
    the panel."""
    toplevels = wayland_toplevels(session)
    expect(len(toplevels) == 1, f"toplevels at start: {toplevels}")
    log = session.program_output()
    expect(f'xdg_toplevel@{toplevels[0]}.set_title("{e2e.WINDOW_TITLE}")' in log,
           "the panel's title was not set")
    _, buttons = title_bar_of(panel, panel.window, e2e.WINDOW_TITLE)
    expect_equal("the panel's title bar buttons", [b.name for b in buttons], [CLOSE_BOX])
    for size in ("min", "max"):
        expect(f"xdg_toplevel@{toplevels[0]}.set_{size}_size(450, 369)" in log,
               f"the panel's {size}imum size is not its fixed size")

    do_action(panel.control("btnSetPosition"))
    dialog = wait_until("the dialog", lambda: panel.top_level("dlgSetPosition"), 10)
    toplevels = wait_until("the dialog's toplevel",
                           lambda: len(wayland_toplevels(session)) == 2
                           and wayland_toplevels(session), 5)
    expect(f"xdg_toplevel@{toplevels[1]}.set_parent(xdg_toplevel@{toplevels[0]})"
           in session.program_output(), "the dialog is not transient for the panel")
    _, buttons = title_bar_of(panel, dialog, DIALOG_TITLE)
    expect_equal("the dialog's title bar buttons", [b.name for b in buttons], [CLOSE_BOX])
    shots = os.environ.get("KERROW_E2E_SCREENSHOTS")
    if shots:
        time.sleep(0.5)
        session.screenshot(os.path.join(shots, "wayland-only.png"))
    do_action(panel.find(dialog, "CancelButton"))
    wait_until("the dialog closing", lambda: panel.top_level("dlgSetPosition") is None, 10)

    _, buttons = title_bar_of(panel, panel.window, e2e.WINDOW_TITLE)
    do_action(buttons[0])
    wait_until("the program ending by its close box", lambda: session.program.poll() is not None,
               10)
    expect_equal("the program's exit status", session.program.returncode, 0)


@scenario
def wayland_compositor_lost(session, panel):
    """Wayland with no X: the compositor goes away under the panel. The
    toolkit then ends the process at once (_exit, status 1), past every
    exit-time hook; the panel's last words come first all the same: the
    device offline. (Weston's headless backend has no seat: no pointer can
    hold a jog or release a step move there, and the move buttons take no
    click from the accessibility interface, by design; what moves is the
    X11 scenarios' part.)"""
    del panel
    wait_until("the panel's window on Wayland", lambda: wayland_toplevels(session), 5)
    expect(not any(c.startswith("ibonl") for c in session.bus_calls()[-1:]),
           "offline before the compositor went")
    session.kill_compositor()
    wait_until("the program ending", lambda: session.program.poll() is not None, 15)
    expect_equal("the program's exit status", session.program.returncode, 1)
    expect("The Wayland connection broke" in session.program_output(),
           "the toolkit did not say why:\n" + session.program_output()[-2000:])
    calls = session.bus_calls()
    expect_equal("the last driver call", [c.split("(", 1)[0] for c in calls[-1:]], ["ibonl"])
    expect("E" not in base.lines_sent(calls), f"a stop command with nothing moving: {calls}")


@scenario
def wayland_jog_compositor_lost(session, panel):
    """Wayland with no X, real pointer input (Weston's X11 backend): a jog
    held on 移動（＋）＞, then the compositor killed. The toolkit ends the
    process at once (_exit, status 1); the stop command goes out first, once,
    then the device goes offline."""
    view = wait_until("the panel's window on Weston",
                      lambda: session.weston_view(e2e.WINDOW_TITLE), 10)
    # The window's own title bar lies above its client area, as wide as it.
    width, height = e2e.CLIENT_SIZE
    expect_equal("the window's width on Weston", view[2], width)
    client_x, client_y = view[0], view[1] + view[3] - height
    window = panel.window.queryComponent().getExtents(panel.pyatspi.WINDOW_COORDS)
    button = panel.control("btnMove(0)").queryComponent().getExtents(panel.pyatspi.WINDOW_COORDS)
    x, y = session.x_point_of(client_x + button.x - window.x + button.width // 2,
                              client_y + button.y - window.y + button.height // 2)
    for dx in (1, 0):
        session.xdotool("mousemove", str(x + dx), str(y))
    session.xdotool("mousedown", "1")
    wait_until("the axis running while the button is held",
               lambda: panel.status() == MOVING and (panel.position() or 0) >= 100, 10)
    session.kill_compositor()
    wait_until("the program ending", lambda: session.program.poll() is not None, 15)
    expect_equal("the program's exit status", session.program.returncode, 1)
    base.expect_stopped_once_after(session, base.JOG_LINE, then=("ibonl",))


# ---- no display

def no_display(program):
    """Started with no display: one line saying so, exit status 1."""
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    result = subprocess.run([program], env=env, capture_output=True, timeout=30,
                            stdin=subprocess.DEVNULL)
    name = os.path.basename(program)
    expect_equal("exit status", result.returncode, 1)
    expect_equal("standard error", result.stderr.decode(errors="replace"),
                 f"{name} needs a graphical display: neither DISPLAY nor WAYLAND_DISPLAY is set\n")
    expect_equal("standard output", result.stdout, b"")


def main():
    if sys.argv[-1] == "no_display":
        program = sys.argv[sys.argv.index("--program") + 1]
        try:
            no_display(program)
        except Failure as error:
            print(f"FAILED no_display: {error}", file=sys.stderr)
            return 1
        print("no_display: passed")
        return 0
    return base.main()


if __name__ == "__main__":
    sys.exit(main())
