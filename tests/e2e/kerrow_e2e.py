"""A desktop session that drives the panel only from outside.

One session is one display, one D-Bus session bus with the accessibility bus
behind it, and one run of a panel program. The display is an X server (Xvfb,
on a display number of its own) under a window manager, Debian's openbox or
Xfce's xfwm4, or a Wayland compositor, Weston's headless backend on a socket
of its own, with or without its X server (XWayland). The panel is read the way a
screen reader reads it, through the desktop accessibility interface (AT-SPI,
here through pyatspi): every control's accessible name, role, text, states
and place on the screen. Its window properties are read from the X server
with xprop and xwininfo. Input is real X input through xdotool: pointer
moves, button presses and releases, keys.

Every process the session starts carries a token in its environment; the
services the buses start for it (the accessibility bus launcher, its bus,
its registry) inherit it. Closing the session ends them all, whatever way
the run ends, and nothing else.

Runs with Debian's own python (/usr/bin/python3), which has pyatspi.
"""

import ctypes
import glob
import importlib.util
import re
import os
import secrets
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

# CTest's code for a test that could not run here.
SKIP = 77

TOOLS = ("Xvfb", "openbox", "dbus-daemon", "xdotool", "xprop", "xwininfo", "wmctrl")
# The desktops a session can be: what each needs beyond the tools above.
DESKTOPS = {
    "openbox": (),
    "xfwm4": ("xfwm4",),
    "weston": ("weston",),
    "weston-xwayland": ("weston", "Xwayland"),
    # Weston on its X11 backend inside Xvfb: a Wayland-only session whose
    # pointer is the X server's, so that real input reaches a Wayland client.
    "weston-x11": ("weston", "weston-debug"),
}
TOKEN_VARIABLE = "KERROW_E2E_SESSION"
HERE = os.path.dirname(os.path.abspath(__file__))

# The main window's client area on the screen when first shown, and its size:
# 4740 by 4545 twips from the screen's corner, 6750 by 5145 twips large, 15
# twips to the pixel.
CLIENT_ORIGIN = (316, 303)
CLIENT_SIZE = (450, 343)
# The program's title: its message boxes', and the main window's on a real
# driver. On the simulated controller (built in, or the simulator's library)
# the main window's title says so; every scenario but those without a
# driver runs there (use_real_driver_title).
PROGRAM_TITLE = "Kerrowｺﾝﾄﾛｰﾗ・ｻﾝﾌﾟﾙﾌﾟﾛｸﾞﾗﾑ"
SIMULATOR_TITLE = PROGRAM_TITLE + "（シミュレータ）"
WINDOW_TITLE = SIMULATOR_TITLE


class Failure(Exception):
    """What the panel showed is not what it should have."""


class Interrupted(Exception):
    """The run was stopped by a signal or ran out of its time."""


def _interrupted(signum, frame):
    del frame
    raise Interrupted(f"signal {signum}")


def end_by_signal_or_after(seconds):
    """A stop from outside, or the end of the run's time, unwinds the run like
    a failure, so that the session is closed on the way out."""
    for signum in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP, signal.SIGALRM):
        signal.signal(signum, _interrupted)
    signal.alarm(seconds)


def missing_tools(desktop="openbox"):
    missing = [tool for tool in TOOLS + DESKTOPS[desktop] if shutil.which(tool) is None]
    if desktop.startswith("weston") and not glob.glob("/usr/lib/*/qt6/plugins/platforms/"
                                                      "libqwayland-generic.so"):
        missing.append("Qt's Wayland plugin (qt6-wayland)")
    # Only whether it is there: importing it would tie it to no bus yet.
    if importlib.util.find_spec("pyatspi") is None:
        missing.append("pyatspi (python3-pyatspi)")
    return missing


def system_has_library(file_name):
    """The system's loader finds `file_name` without any search path of ours."""
    try:
        listing = subprocess.run(["/sbin/ldconfig", "-p"], capture_output=True, timeout=20)
    except (OSError, subprocess.SubprocessError):
        return False
    return any(line.strip().startswith(file_name + " ")
               for line in listing.stdout.decode(errors="replace").splitlines())


_STARTED = time.monotonic()


def trace(line):
    """One line of the run's log, which CTest shows when a test fails."""
    print(f"{time.monotonic() - _STARTED:7.2f} s  {line}", flush=True)


def wait_until(what, probe, timeout, interval=0.02):
    """Polls `probe` until it returns something true, at most `timeout`
    seconds; returns that value. A probe that fails to reach an accessible
    object counts as not yet: the accessible tree changes under it while
    windows come and go."""
    from gi.repository import GLib
    transient = (GLib.Error, LookupError, AttributeError, NotImplementedError)
    began = time.monotonic()
    last = None
    while True:
        try:
            value = probe()
            if value:
                trace(f"{what} ({time.monotonic() - began:.2f} s)")
                return value
            last = value
        except transient as error:
            last = f"{type(error).__name__}: {error}"
        if time.monotonic() - began >= timeout:
            raise Failure(f"{what}: not within {timeout} s (last seen: {last!r})")
        time.sleep(interval)


def _die_with_parent():
    # Linux: the child gets SIGKILL when the harness dies, even by SIGKILL.
    libc = ctypes.CDLL(None, use_errno=True)
    pr_set_pdeathsig = 1
    libc.prctl(pr_set_pdeathsig, signal.SIGKILL, 0, 0, 0)


def _as_from_a_terminal():
    """The program as a terminal or a launcher starts it: a background job of
    a shell without job control starts with SIGINT and SIGQUIT ignored, and a
    program keeps a signal ignored that it was started with ignored. No core
    file either when SIGQUIT ends it."""
    _die_with_parent()
    import resource
    for signum in (signal.SIGINT, signal.SIGQUIT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(signum, signal.SIG_DFL)
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))


class Session:
    """Display, buses, window manager and at most one program, ended together."""

    def __init__(self, keep_on_failure=os.environ.get("CI") != "true", desktop="openbox",
                 screen=(1024, 768)):
        if desktop not in DESKTOPS:
            raise ValueError(f"no desktop {desktop!r}")
        self.desktop = desktop
        self.screen = screen
        self.wayland_display = None
        self.keep_on_failure = keep_on_failure
        self.token = secrets.token_hex(8)
        self.dir = tempfile.mkdtemp(prefix="kerrow-e2e-")
        os.chmod(self.dir, 0o700)
        self.processes = []  # (name, Popen), in starting order
        self.display = None
        self.bus_address = None
        self.a11y_address = None
        self.program = None
        self.program_environment = {}
        self.program_log = None
        self.program_log_text = None  # kept once the session's files are gone
        self.bus_log = None
        self.failed = False

    # ---- the environment every process gets

    def base_environment(self):
        env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": self.dir,
            "XDG_RUNTIME_DIR": self.dir,
            "XDG_CONFIG_HOME": os.path.join(self.dir, "config"),
            "XDG_CACHE_HOME": os.path.join(self.dir, "cache"),
            "XDG_DATA_HOME": os.path.join(self.dir, "data"),
            "LANG": "C.UTF-8",
            TOKEN_VARIABLE: self.token,
            # The simulator's libgpib.so.0 is one bus for every program of
            # the user: the session's programs get a bus of its own.
            "KERROW_SIM_BUS": "e2e-" + self.token,
        }
        # Sanitizer settings of an instrumented build pass on.
        for name, value in os.environ.items():
            if name.endswith("SAN_OPTIONS"):
                env[name] = value
        if self.display is not None:
            env["DISPLAY"] = self.display
        if self.wayland_display is not None:
            env["WAYLAND_DISPLAY"] = self.wayland_display
            env["XDG_SESSION_TYPE"] = "wayland"
        if self.bus_address is not None:
            env["DBUS_SESSION_BUS_ADDRESS"] = self.bus_address
        return env

    def _start(self, name, argv, env, pass_fds=(), preexec=_die_with_parent, job_control=False):
        log = open(os.path.join(self.dir, name + ".log"), "wb")
        # A session of its own, out of reach of the terminal's signals; with
        # `job_control` a process group of its own in the harness's session
        # instead, as a shell with job control starts a job: only there do
        # the stop signals stop it (a process group with no parent outside
        # it in its session is orphaned, and the kernel drops them).
        placement = {"process_group": 0} if job_control else {"start_new_session": True}
        process = subprocess.Popen(
            argv, env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
            pass_fds=pass_fds, preexec_fn=preexec, **placement)
        log.close()
        self.processes.append((name, process))
        return process

    @staticmethod
    def _read_line(fd, what, timeout):
        deadline = time.monotonic() + timeout
        data = b""
        while b"\n" not in data:
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                raise Failure(f"{what}: nothing within {timeout} s")
            ready, _, _ = select.select([fd], [], [], remaining)
            if ready:
                chunk = os.read(fd, 256)
                if not chunk:
                    raise Failure(f"{what}: closed without a word")
                data += chunk
        return data.split(b"\n", 1)[0].decode().strip()

    # ---- starting

    def start(self):
        """The display, the buses and the window manager; returns self."""
        if self.desktop.startswith("weston") and self.desktop != "weston-x11":
            return self._start_weston()
        read_end, write_end = os.pipe()
        try:
            self._start("xvfb", ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                                 "%dx%dx24" % self.screen, "-nolisten", "tcp", "-noreset"],
                        self.base_environment(), pass_fds=(write_end,))
            os.close(write_end)
            write_end = -1
            self.display = ":" + self._read_line(read_end, "Xvfb's display number", 15)
        finally:
            os.close(read_end)
            if write_end >= 0:
                os.close(write_end)

        self._start_buses()
        if self.desktop == "weston-x11":
            return self._start_weston_on_x()
        if self.desktop == "xfwm4":
            self._start("xfwm4", ["xfwm4", "--compositor=off", "--sm-client-disable"],
                        self.base_environment())
        else:
            self._start("openbox", ["openbox", "--sm-disable", "--config-file",
                                    os.path.join(HERE, "openbox-rc.xml")],
                        self.base_environment())
        wait_until(f"{self.desktop} managing the screen",
                   lambda: "_NET_SUPPORTING_WM_CHECK(WINDOW)" in self.xprop("-root"), 15)
        return self

    def _start_weston(self):
        """Weston on its headless backend, on a socket named after the
        session; with XWayland its X server too, started by Weston when the
        first X client comes."""
        self._start_buses()
        socket = "kerrow-e2e-" + self.token
        argv = ["weston", "--backend=headless-backend.so", "--socket=" + socket,
                "--width=%d" % self.screen[0], "--height=%d" % self.screen[1],
                "--use-pixman", "--idle-time=0", "--debug"]
        if self.desktop == "weston-xwayland":
            argv.append("--xwayland")
        weston = self._start("weston", argv, self.base_environment())
        log = os.path.join(self.dir, "weston.log")

        def up():
            if weston.poll() is not None:
                with open(log, "rb") as text:
                    raise Failure("weston ended at start:\n" + text.read().decode(errors="replace"))
            return os.path.exists(os.path.join(self.dir, socket))
        wait_until("weston's socket", up, 15)
        self.wayland_display = socket
        if self.desktop == "weston-xwayland":
            def x_display():
                with open(log, "rb") as text:
                    found = re.search(rb"xserver listening on display (:\d+)", text.read())
                return found and found.group(1).decode()
            self.display = wait_until("weston's X server", x_display, 15)
            os.environ["DISPLAY"] = self.display
        os.environ["WAYLAND_DISPLAY"] = socket
        return self

    def _start_weston_on_x(self):
        """Weston on its X11 backend, its output one window on the X server
        as large as the screen; the program sees Wayland only."""
        socket = "kerrow-e2e-" + self.token
        argv = ["weston", "--backend=x11-backend.so", "--socket=" + socket,
                "--width=%d" % self.screen[0], "--height=%d" % self.screen[1],
                "--use-pixman", "--idle-time=0", "--debug"]
        weston = self._start("weston", argv, self.base_environment())
        log = os.path.join(self.dir, "weston.log")

        def up():
            if weston.poll() is not None:
                with open(log, "rb") as text:
                    raise Failure("weston ended at start:\n" + text.read().decode(errors="replace"))
            return os.path.exists(os.path.join(self.dir, socket))
        wait_until("weston's socket", up, 15)
        self.wayland_display = socket
        os.environ["WAYLAND_DISPLAY"] = socket
        self._x_offset = None
        return self

    def weston_scene(self):
        """Weston's scene graph (weston-debug), as text."""
        env = dict(self.base_environment())
        env.pop("DISPLAY", None)
        result = subprocess.run(["weston-debug", "scene-graph"], env=env, capture_output=True,
                                timeout=20)
        return result.stdout.decode("utf-8", "replace")

    def weston_view(self, title):
        """(x, y, width, height) of the top-level window `title` on Weston's
        output, None while it has none."""
        scene = self.weston_scene()
        found = re.search(r"top-level window '" + re.escape(title) + r"'[^\n]*\n\s*position: "
                          r"\((-?\d+), (-?\d+)\) -> \((-?\d+), (-?\d+)\)", scene)
        if not found:
            return None
        x0, y0, x1, y1 = (int(v) for v in found.groups())
        return x0, y0, x1 - x0, y1 - y0

    def _weston_pointer(self):
        found = re.search(r"cursor, [^\n]*\n\s*position: \((-?\d+), (-?\d+)\)",
                          self.weston_scene())
        return (int(found.group(1)), int(found.group(2))) if found else None

    def x_point_of(self, x, y):
        """The X server's point for a point of Weston's output. Weston's
        X11 backend moves its pointer by the X pointer's motion since it
        entered Weston's window, within the output's bounds: once the X
        pointer has been to the corner, the two coincide. Checked once, on the
        bare desktop (near the lower right corner), by where Weston draws its
        cursor."""
        if self._x_offset is None:
            for corner in ((1, 1), (0, 0)):
                self.x_tool("xdotool", "mousemove", *map(str, corner))
            probe = (self.screen[0] - 60, self.screen[1] - 60)
            self.x_tool("xdotool", "mousemove", *map(str, probe))
            # The cursor's image is drawn from its hot spot: (-5, -5) at the
            # output's corner.
            hot = 5
            seen = wait_until("Weston's cursor following the X pointer",
                              lambda: (lambda p: p if p and p[0] > 0 else None)(
                                  self._weston_pointer()), 5)
            self._x_offset = (probe[0] - seen[0] - hot, probe[1] - seen[1] - hot)
            trace(f"X pointer to Weston's: offset {self._x_offset}")
        return x + self._x_offset[0], y + self._x_offset[1]

    def _start_buses(self):
        read_end, write_end = os.pipe()
        try:
            socket = os.path.join(self.dir, "session-bus")
            self._start("dbus", ["dbus-daemon", "--session", "--nofork",
                                 "--address=unix:path=" + socket,
                                 "--print-address=" + str(write_end)],
                        self.base_environment(), pass_fds=(write_end,))
            os.close(write_end)
            write_end = -1
            self.bus_address = self._read_line(read_end, "the session bus's address", 15)
        finally:
            os.close(read_end)
            if write_end >= 0:
                os.close(write_end)

        # The accessibility bus: asking for its address starts its launcher
        # (D-Bus activation), before any program looks for it.
        self.a11y_address = self._accessibility_bus_address()
        os.environ["AT_SPI_BUS_ADDRESS"] = self.a11y_address
        if self.display is not None:
            os.environ["DISPLAY"] = self.display
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = self.bus_address

    def _accessibility_bus_address(self):
        import gi
        gi.require_version("Gio", "2.0")
        from gi.repository import Gio, GLib
        flags = (Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
                 | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION)
        connection = Gio.DBusConnection.new_for_address_sync(self.bus_address, flags, None, None)
        try:
            reply = connection.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus",
                                         "GetAddress", None, GLib.VariantType("(s)"),
                                         Gio.DBusCallFlags.NONE, 15000, None)
        finally:
            connection.close_sync(None)
        return reply.unpack()[0]

    def start_program(self, argv, extra_env=None, bus_log=False, job_control=False,
                      stdin_closed=False):
        """Starts the program. With `bus_log` the driver library of the
        suite's bus log (bus-log-driver) writes every call to a file of the
        session's, which bus_calls() reads. With `job_control` it runs as a
        job of a shell with job control, which the stop signals suspend.
        With `stdin_closed` it starts with no standard input at all."""
        env = self.base_environment()
        env.update({
            # Qt's accessibility bridge, whether or not a screen reader has
            # said it is there.
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            "QT_ACCESSIBILITY": "1",
        })
        if self.wayland_display is None:
            env["QT_QPA_PLATFORM"] = "xcb"
        else:
            if self.desktop == "weston-x11":
                # The X server is Weston's, not the program's.
                env.pop("DISPLAY", None)
            # On Wayland the program chooses its platform itself; every
            # Wayland request and event it makes goes to its log.
            env["WAYLAND_DEBUG"] = "client"
        if bus_log:
            self.bus_log = os.path.join(self.dir, "bus.log")
            env["KERROW_E2E_BUS_LOG"] = self.bus_log
        env.update(extra_env or {})
        self.program_environment = env
        preexec = _as_from_a_terminal
        if stdin_closed:
            def preexec():
                _as_from_a_terminal()
                os.close(0)
        self.program = self._start("program", argv, env, preexec=preexec,
                                   job_control=job_control)
        self.program_log = os.path.join(self.dir, "program.log")
        return self.program

    def bus_calls(self):
        """The driver calls the program has made so far, one line each, as
        the bus log wrote them."""
        if self.bus_log is None:
            raise Failure("the program runs without the bus log")
        try:
            with open(self.bus_log, encoding="utf-8", errors="replace") as log:
                return log.read().splitlines()
        except FileNotFoundError:
            return []

    def kill_display(self):
        """Ends the X server at once, under every client of it."""
        for name, process in self.processes:
            if name == "xvfb":
                process.kill()
                process.wait(5)

    def program_state(self):
        """The program's state letter in /proc ("S" sleeping, "T" stopped,
        "Z" ended), None once it is gone."""
        try:
            with open(f"/proc/{self.program.pid}/stat", "rb") as stat:
                return stat.read().rsplit(b")", 1)[1].split()[0].decode()
        except (OSError, IndexError):
            return None

    def kill_compositor(self):
        """Ends the Wayland compositor at once, under every client of it."""
        for name, process in self.processes:
            if name == "weston":
                process.kill()
                process.wait(5)

    def program_output(self):
        """What the program wrote to its standard output and error."""
        if self.program_log is None:
            return ""
        if self.program_log_text is None:
            with open(self.program_log, "rb") as log:
                return log.read().decode("utf-8", "replace")
        return self.program_log_text

    # ---- X

    def x_tool(self, *argv, check=True):
        env = dict(self.base_environment(), LC_ALL="C.UTF-8")
        result = subprocess.run(argv, env=env, capture_output=True, timeout=20)
        if check and result.returncode != 0:
            raise Failure(f"{' '.join(argv)}: {result.stderr.decode(errors='replace').strip()}")
        return result.stdout.decode("utf-8", "replace")

    def xprop(self, *args):
        return self.x_tool("xprop", *args)

    def xdotool(self, *args):
        return self.x_tool("xdotool", *args)

    def client_windows(self):
        """The windows the window manager manages, as integers. Weston's X
        window manager keeps no list: there, every window that has a title."""
        line = self.xprop("-root", "_NET_CLIENT_LIST")
        if "#" in line:
            return [int(w.strip(), 16) for w in line.split("#", 1)[1].split(",") if w.strip()]
        if self.desktop != "weston-xwayland":
            return []
        tree = self.x_tool("xwininfo", "-root", "-tree")
        return [int(found.group(1), 16)
                for found in re.finditer(r"^\s*(0x[0-9a-f]+) \"", tree, re.MULTILINE)]

    def screenshot(self, path):
        """The whole screen as a PNG (Weston only: its screenshooter)."""
        env = dict(self.base_environment())
        subprocess.run(["weston-screenshooter"], env=env, cwd=self.dir, capture_output=True,
                       timeout=20, check=True)
        shots = sorted(glob.glob(os.path.join(self.dir, "wayland-screenshot-*.png")))
        shutil.copy(shots[-1], path)

    def window_pid(self, window):
        line = self.xprop("-id", hex(window), "_NET_WM_PID")
        try:
            return int(line.rsplit("=", 1)[1])
        except (IndexError, ValueError):
            return None

    def program_windows(self):
        pid = self.program.pid
        return [w for w in self.client_windows() if self.window_pid(w) == pid]

    def geometry(self, window):
        """Client area: (x, y, width, height) on the screen."""
        info = self.x_tool("xwininfo", "-id", hex(window))
        values = {}
        for line in info.splitlines():
            key, _, value = line.strip().partition(":")
            values[key] = value.strip()
        return (int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"]),
                int(values["Width"]), int(values["Height"]))

    def frame_extents(self, window):
        """(left, right, top, bottom) of the window manager's frame."""
        line = self.xprop("-id", hex(window), "_NET_FRAME_EXTENTS")
        return tuple(int(v) for v in line.split("=", 1)[1].split(","))

    def title_bar(self, window):
        """A point in the middle of the window's title bar."""
        x, y, width, _ = self.geometry(window)
        top = self.frame_extents(window)[2]
        return x + width // 2, y - top // 2

    def close_box(self, window):
        """Centre of the close box in the window's title bar: the theme puts
        it last, at the right end of the title bar."""
        x, y, width, _ = self.geometry(window)
        _, right, top, _ = self.frame_extents(window)
        return x + width + right - top // 2 - 1, y - top // 2

    # ---- the end

    def close(self):
        # The program first, while the display and the buses still stand.
        for _, process in reversed(self.processes):
            self._end(process)
        self._end_token_holders()
        self.program_log_text = self.program_output()
        if self.failed and self.keep_on_failure:
            print(f"session files kept in {self.dir}", file=sys.stderr)
        else:
            shutil.rmtree(self.dir, ignore_errors=True)

    @staticmethod
    def _end(process, patience=3.0):
        if process.poll() is not None:
            return
        try:
            process.terminate()
            process.wait(patience)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait(patience)

    def _token_holders(self):
        mark = f"{TOKEN_VARIABLE}={self.token}".encode()
        own = os.getpid()
        holders = []
        for entry in os.listdir("/proc"):
            if not entry.isdigit() or int(entry) == own:
                continue
            try:
                with open(f"/proc/{entry}/environ", "rb") as environ:
                    if mark in environ.read().split(b"\0"):
                        holders.append(int(entry))
            except OSError:
                continue
        return [pid for pid in holders if not _is_zombie(pid)]

    def _end_token_holders(self):
        # The bus services end by themselves once their bus has gone; what
        # is left after a moment is ended here, by its process id.
        deadline = time.monotonic() + 2.0
        while self._token_holders() and time.monotonic() < deadline:
            time.sleep(0.05)
        for sig in (signal.SIGTERM, signal.SIGKILL):
            holders = self._token_holders()
            if not holders:
                return
            for pid in holders:
                try:
                    os.kill(pid, sig)
                except ProcessLookupError:
                    pass
            deadline = time.monotonic() + 2.0
            while self._token_holders() and time.monotonic() < deadline:
                time.sleep(0.05)

    def __enter__(self):
        return self

    def __exit__(self, kind, value, trace):
        if kind is not None:
            self.failed = True
        self.close()
        return False


def _is_zombie(pid):
    try:
        with open(f"/proc/{pid}/stat", "rb") as stat:
            return stat.read().rsplit(b")", 1)[1].split()[0] == b"Z"
    except (OSError, IndexError):
        return True


# The panel's controls in the order in which the window makes them, which is
# the order of their accessible objects; the accessible names are what the
# operator reads (captions, labels, list entries), so the harness finds each
# control by its place and keeps calling it by the program's own identifier.
# Each entry: identifier, the role its accessible object has, and for a
# frame what it holds.
_FRAME, _LABEL, _LIST, _BOX = "panel", "label", "combo box", "text"
_OPTION, _BUTTON = "radio button", "push button"
WINDOW_LAYOUT = (
    ("Frame1", _FRAME, (("Label1", _LABEL), ("cmbBoardNumber", _LIST), ("Label2", _LABEL),
                        ("cmbAddress", _LIST), ("Label3", _LABEL), ("cmbAxis", _LIST))),
    ("Frame2", _FRAME, (("Label4", _LABEL), ("txtLSpeed", _BOX), ("Label8", _LABEL),
                        ("Label5", _LABEL), ("txtRate", _BOX), ("Label6", _LABEL),
                        ("txtSpeed", _BOX), ("Label9", _LABEL))),
    ("Frame3", _FRAME, (("optMoveStyle(0)", _OPTION), ("optMoveStyle(1)", _OPTION),
                        ("txtStep", _BOX), ("Label10", _LABEL), ("optMoveStyle(2)", _OPTION),
                        ("cmbOrg", _LIST))),
    ("btnClose", _BUTTON, ()),
    ("Label11", _LABEL, ()),
    ("txtPosition", _BOX, ()),
    ("btnSetPosition", _BUTTON, ()),
    ("Label12", _LABEL, ()),
    ("txtStatus", _BOX, ()),
    ("btnMove(1)", _BUTTON, ()),
    ("btnStop", _BUTTON, ()),
    ("btnMove(0)", _BUTTON, ()),
)
DIALOG_LAYOUT = (("OKButton", _BUTTON), ("CancelButton", _BUTTON), ("txtNewPosition", _BOX))
# The windows, by their titles, which are their accessible names.
DIALOG_TITLE = "ポジション入力"
WINDOW_TITLES = {"KerrowControl": WINDOW_TITLE, "dlgSetPosition": DIALOG_TITLE}


def use_real_driver_title():
    """The program runs on no simulator: its main window has the program's
    own title."""
    global WINDOW_TITLE
    WINDOW_TITLE = PROGRAM_TITLE
    WINDOW_TITLES["KerrowControl"] = PROGRAM_TITLE


class Panel:
    """The panel's windows as the accessibility interface shows them, and
    the operator's hands on them. Controls are named by the program's
    identifiers ("btnMove(0)", "txtStatus"), found by their place."""

    def __init__(self, session):
        self.session = session
        import pyatspi
        self.pyatspi = pyatspi
        from gi.repository import Atspi
        self.Atspi = Atspi
        # A panel busy with a driver call answers late; that is no failure.
        Atspi.set_timeout(5000, 15000)
        self.app = None
        self.window = None
        self.controls = {}
        # Qt 6.4 gives places on the accessibility interface in
        # device-independent pixels; the pointer moves in the screen's.
        self.scale = float(session.program_environment.get("QT_SCALE_FACTOR", "1"))

    # ---- finding things

    def attach(self, timeout=20):
        """Waits for the program's accessible application and its main window."""
        pid = self.session.program.pid

        def find_app():
            if self.session.program.poll() is not None:
                raise Failure("the program ended at start:\n" + self.session.program_output())
            desktop = self.pyatspi.Registry.getDesktop(0)
            for index in range(desktop.childCount):
                app = desktop.getChildAtIndex(index)
                if app is not None and app.get_process_id() == pid:
                    return app
            return None

        self.app = wait_until("the program on the accessibility bus", find_app, timeout)
        # Every read asks the program again: no copies held on this side.
        self.app.set_cache_mask(self.Atspi.Cache.NONE)
        self.window = wait_until("the main window KerrowControl",
                                 lambda: self.top_level("KerrowControl"), timeout)
        self.controls = {}
        self._map_children(self.window, WINDOW_LAYOUT, "the main window")
        return self

    def _map_children(self, parent, layout, where, into=None):
        """Gives the first children of `parent` the identifiers of `layout`,
        checking each one's role; returns the mapping."""
        into = self.controls if into is None else into
        children = self.children(parent)
        if len(children) < len(layout):
            raise Failure(f"{where} has {len(children)} controls, not {len(layout)}")
        for child, entry in zip(children, layout):
            identifier, role = entry[0], entry[1]
            if child is None or child.getRoleName() != role:
                seen = None if child is None else (child.getRoleName(), child.name)
                raise Failure(f"{where}: {identifier} should be a {role}, is {seen}")
            into[identifier] = child
            if len(entry) > 2 and entry[2]:
                self._map_children(child, entry[2], identifier, into)
        return into

    @staticmethod
    def children(accessible):
        return [accessible.getChildAtIndex(i) for i in range(accessible.childCount)]

    def descendants(self, accessible):
        for child in self.children(accessible):
            if child is None:
                continue
            yield child
            # A drop-down list's entries are no controls of their own.
            if child.getRole() != self.pyatspi.ROLE_COMBO_BOX:
                yield from self.descendants(child)

    def top_levels(self):
        return [w for w in self.children(self.app) if w is not None]

    def top_level(self, name):
        """A window by its title, or by the program's identifier for it
        ("KerrowControl", "dlgSetPosition")."""
        if name == "KerrowControl" and self.window is not None:
            return self.window
        title = WINDOW_TITLES.get(name, name)
        for window in self.top_levels():
            # The program's message boxes have the main window's title.
            if name == "KerrowControl" and window.getRole() == self.pyatspi.ROLE_ALERT:
                continue
            if window.name == title:
                return window
        return None

    def is_main_window(self, window):
        # Not by its title: the message boxes have the same one.
        return self.window is not None and window.path == self.window.path

    def find(self, root, name=None, role=None):
        """The first accessible below `root` with that name and role; in the
        preset dialog also a control by its identifier ("OKButton")."""
        if name in dict(DIALOG_LAYOUT) and root.name == DIALOG_TITLE:
            return self._map_children(root, DIALOG_LAYOUT, "the preset dialog", {})[name]
        for accessible in self.descendants(root):
            if (name is None or accessible.name == name) and (
                    role is None or accessible.getRole() == role):
                return accessible
        return None

    def control(self, name):
        if isinstance(name, str):
            return self.controls[name]
        return name

    # ---- reading

    def text(self, name):
        accessible = self.control(name)
        if accessible.getRole() == self.pyatspi.ROLE_COMBO_BOX:
            return accessible.name
        return accessible.queryText().getText(0, -1)

    def caption(self, name):
        """What the control shows and a screen reader reads: its name."""
        return self.control(name).name

    def states(self, name):
        return set(self.control(name).getState().getStates())

    def enabled(self, name):
        return self.pyatspi.STATE_ENABLED in self.states(name)

    def checked(self, name):
        return self.pyatspi.STATE_CHECKED in self.states(name)

    def focused(self, name):
        """Holds the keyboard focus: focused in the active window."""
        return self.pyatspi.STATE_FOCUSED in self.states(name)

    def active(self, name):
        return self.pyatspi.STATE_ACTIVE in self.states(name)

    def selection(self, name):
        """(start, end) of the text's selection, None without one."""
        text = self.control(name).queryText()
        if text.getNSelections() < 1:
            return None
        return tuple(text.getSelection(0))

    def centre(self, name):
        box = self.control(name).queryComponent().getExtents(self.pyatspi.DESKTOP_COORDS)
        if box.width <= 0 or box.height <= 0:
            raise Failure(f"{name} has no place on the screen")
        return (round((box.x + box.width / 2) * self.scale),
                round((box.y + box.height / 2) * self.scale))

    def status(self):
        return self.text("txtStatus")

    def position(self):
        """The position box as a number; None while it is not one."""
        text = self.text("txtPosition")
        try:
            return int(text)
        except ValueError:
            return None

    # ---- the operator's hands

    def move_pointer(self, x, y):
        # xdotool's --sync waits for a pointer motion, of which there is none
        # when the pointer is there already.
        location = self.session.xdotool("getmouselocation", "--shell")
        values = dict(line.split("=", 1) for line in location.split() if "=" in line)
        if (int(values.get("X", -1)), int(values.get("Y", -1))) != (x, y):
            self.session.xdotool("mousemove", "--sync", str(x), str(y))

    def point_at(self, name):
        self.move_pointer(*self.centre(name))

    def press(self, name, button=1):
        self.point_at(name)
        self.session.xdotool("mousedown", str(button))

    def release(self, button=1):
        self.session.xdotool("mouseup", str(button))

    def click(self, name, button=1):
        self.point_at(name)
        self.session.xdotool("click", str(button))

    def click_at(self, x, y, button=1):
        self.move_pointer(x, y)
        self.session.xdotool("click", str(button))

    def type_keys(self, text):
        """Types `text` wherever the keyboard focus is."""
        self.session.xdotool("type", "--delay", "15", "--", text)

    def type_into(self, name, text):
        """Clicks into a text box, selects all it holds and types over it."""
        self.click(name)
        wait_until(f"{name} taking the focus", lambda: self.focused(name), 5)
        self.session.xdotool("key", "--clearmodifiers", "ctrl+a")
        self.type_keys(text)
        wait_until(f"{name} showing {text!r}", lambda: self.text(name) == text, 5)
