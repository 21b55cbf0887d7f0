#!/usr/bin/python3
"""kerrow-control on a GPIB driver that loads but cannot open the board.

    run_open_failure.py --program PATH --driver-dir DIR CASE

DIR holds the tests' stand-in libgpib.so.0, made to fail every open of the
board as linux-gpib does when the kernel layer refuses it (EDVR, the errno
in ibcntl). For each CASE the status box says GPIB接続エラー, one message
box at start names the cause and the remedy, the line on standard error
says the same in English, and the main window has the program's own title
(a real driver, no simulator). Exit status 0, 1, or 77 when this machine
cannot run the session (outside CI).
"""

import argparse
import os
import sys
import tempfile
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import kerrow_e2e as e2e  # noqa: E402
from kerrow_e2e import Failure, Interrupted, wait_until  # noqa: E402
from run_scenario import (CONNECT_ERROR, expect, expect_equal, expect_program_ends,  # noqa: E402
                          message_boxes, program_window)

ENOENT = 2
EBADF = 9
EACCES = 13

# errno of the open, whether the configuration file IB_CONFIG names is
# there, words of the window's message, words of the English line.
CASES = {
    # linux-gpib 4.3 leaves EBADF after a device file that did not open
    # (measured with its library built here); older descriptions say ENOENT.
    "no_device_file": (EBADF, True, ["/dev/gpib0 がありません", "sudo gpib_config --minor 0"],
                       ["no device file /dev/gpib0", "gpib_config --minor 0"]),
    "device_file_denied": (EACCES, True, ["sudo groupadd gpib", "sudo usermod -aG gpib $USER",
                                          "ログインし直して"],
                           ["may not be opened by this user", "usermod -aG gpib"]),
    "no_configuration": (ENOENT, False, ["/etc/gpib.conf", "make install"],
                         ["/etc/gpib.conf", "missing or unreadable"]),
}


def play(session, panel, japanese, english):
    wait_until("the status box saying GPIB接続エラー",
               lambda: panel.status() == CONNECT_ERROR, 10)
    expect_equal("position", panel.text("txtPosition"), "")

    def the_box():
        boxes = [(w, labels) for w, labels in message_boxes(panel)
                 if any("を開けません" in text for text in labels)]
        return boxes[0] if boxes else None
    box, labels = wait_until("the message box saying why", the_box, 10)
    message = next(text for text in labels if "を開けません" in text)
    for words in japanese:
        expect(words in message, f"the message lacks {words!r}: {message!r}")
    expect_equal("the message box's title", box.name, e2e.PROGRAM_TITLE)
    buttons = [a for a in panel.descendants(box) if a.getRole() == panel.pyatspi.ROLE_PUSH_BUTTON]
    expect_equal("the message box's buttons", [b.name for b in buttons], ["OK"])
    expect_equal("status with the box up", panel.status(), CONNECT_ERROR)
    panel.click(buttons[0])
    wait_until("the message box closing", lambda: the_box() is None, 10)

    lines = [line for line in session.program_output().splitlines()
             if line.startswith("kerrow: cannot open GPIB board 0")]
    expect_equal("English lines on standard error", len(lines), 1)
    for words in english:
        expect(words in lines[0], f"the line lacks {words!r}: {lines[0]!r}")
    expect("no usable GPIB driver" not in session.program_output(),
           "the stand-in library did not load")
    window = program_window(session, e2e.PROGRAM_TITLE)
    expect_equal("boxes after OK", [labels for _, labels in message_boxes(panel)], [])
    panel.click("btnClose")
    expect_program_ends(session, window)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--driver-dir", required=True)
    parser.add_argument("case", choices=sorted(CASES))
    args = parser.parse_args()

    missing = e2e.missing_tools()
    if missing:
        print("cannot run here, missing: " + ", ".join(missing), file=sys.stderr)
        return 1 if os.environ.get("CI") == "true" else e2e.SKIP
    e2e.end_by_signal_or_after(60)
    e2e.use_real_driver_title()

    error, configured, japanese, english = CASES[args.case]
    began = time.monotonic()
    with tempfile.TemporaryDirectory(prefix="kerrow-gpib-conf-") as folder:
        configuration = os.path.join(folder, "gpib.conf")
        if configured:
            with open(configuration, "w") as conf:
                conf.write("interface {\n minor = 0\n}\n")
        env = {"LD_LIBRARY_PATH": os.path.abspath(args.driver_dir),
               "FAKE_GPIB_OPEN_ERRNO": str(error), "IB_CONFIG": configuration}
        session = e2e.Session()
        try:
            with session:
                session.start()
                session.start_program([args.program], env)
                panel = e2e.Panel(session).attach()
                play(session, panel, japanese, english)
        except Exception as failure:  # noqa: BLE001  (every way of failing is reported the same)
            if not isinstance(failure, (Failure, Interrupted)):
                traceback.print_exc()
            print(f"FAILED {args.case}: {failure}", file=sys.stderr)
            output = session.program_output().strip()
            if output:
                print("program output:\n" + output[-2000:], file=sys.stderr)
            return 1
    print(f"{args.case}: passed in {time.monotonic() - began:.1f} s")
    return 0


if __name__ == "__main__":
    sys.exit(main())
