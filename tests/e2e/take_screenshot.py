#!/usr/bin/python3
"""Captures the panel's window on the simulated controller as a PNG.

    take_screenshot.py --program BUILD/src/app/kerrow-control-sim --output FILE.png

Starts a session (an X server, the buses, openbox) and the program, waits
until the panel shows the controller's status "停止", captures the window's
client area with ImageMagick's import, and ends everything. scripts/screenshot
builds the program and runs this for docs/.
"""

import argparse
import os
import shutil
import subprocess
import sys

# No __pycache__ in the source tree.
sys.dont_write_bytecode = True
import kerrow_e2e as e2e  # noqa: E402
from kerrow_e2e import Failure, Interrupted, wait_until  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--output", required=True)
    args = parser.parse_args()

    missing = e2e.missing_tools() + [t for t in ("import", "convert") if shutil.which(t) is None]
    if missing:
        print("missing: " + ", ".join(missing) + " (scripts/bootstrap --test installs them)",
              file=sys.stderr)
        return 1
    e2e.end_by_signal_or_after(60)

    output = os.path.abspath(args.output)
    session = e2e.Session(keep_on_failure=False)
    try:
        with session:
            session.start()
            session.start_program([os.path.abspath(args.program)])
            panel = e2e.Panel(session).attach()
            wait_until("the panel showing 停止", lambda: panel.status() == "停止", 10)
            window = wait_until("the window on the X server", session.program_windows, 10)[0]
            raw = os.path.join(session.dir, "window.png")
            session.x_tool("import", "-window", hex(window), raw)
            # No metadata (dates), so the file changes only when the window does.
            subprocess.run(["convert", raw, "-strip", "-define", "png:compression-level=9",
                            "-define", "png:exclude-chunks=date,time", output], check=True)
    except (Failure, Interrupted, subprocess.CalledProcessError) as error:
        print(f"no screenshot: {error}", file=sys.stderr)
        return 1
    print(f"{output}: {os.path.getsize(output)} bytes")
    return 0


if __name__ == "__main__":
    sys.exit(main())
