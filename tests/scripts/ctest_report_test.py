#!/usr/bin/env python3
"""scripts/lib/ctest-report on made-up stage logs: the verdict's tally of
each kind of stage, and the reason of each skipped test as CTest kept its
output.

    ctest_report_test.py PATH-OF-ctest-report
"""

import os
import subprocess
import sys
import tempfile

REPORT = sys.argv[1]

SUMMARY = "100% tests passed, 0 tests failed out of {}\n"
SKIPS = ("The following tests did not run:\n"
         "\t 12 - app.EndRequests.Sigsegv (Skipped)\n"
         "\t 40 - e2e.sim.startup (Skipped)\n"
         "\t 41 - ui.window_slot_test (Skipped)\n")
LAST_TEST = """\
12/900 Testing: app.EndRequests.Sigsegv
"app.EndRequests.Sigsegv" start time: Jan 01 00:00 UTC
Output:
----------------------------------------------------------
[ RUN      ] EndRequests.Sigsegv
end_requests_test.cpp:133: Skipped
a sanitizer's
[  SKIPPED ] EndRequests.Sigsegv (0 ms)
<end of output>
40/900 Testing: e2e.sim.startup
"e2e.sim.startup" start time: Jan 01 00:00 UTC
Output:
----------------------------------------------------------
cannot run here, missing: Xvfb
<end of output>
41/900 Testing: ui.window_slot_test
"ui.window_slot_test" start time: Jan 01 00:00 UTC
Output:
----------------------------------------------------------
SKIP   : WindowSlotTest::slots() needs the offscreen platform
<end of output>
"""

# A stage's log -> its tally in the verdict.
COUNTS = [
    ("one CTest run", "build lines\n" + SUMMARY.format(1012), " (1012 tests)"),
    ("one run with skips", SUMMARY.format(900) + SKIPS, " (900 tests, 3 skipped)"),
    ("two runs (windows-core's architectures)",
     SUMMARY.format(120) + "x\n" + SUMMARY.format(118), " (238 tests)"),
    ("one test", "100% tests passed, 0 tests failed out of 1\n", " (1 tests)"),
    ("fuzz targets", "fuzz-smoke: a: 10 inputs in 1 s, no finding\n"
     "fuzz-smoke: b: 12 inputs in 1 s, no finding\n", " (2 targets)"),
    ("nothing to count", "scripts/package: dist/x.deb\n", ""),
]


def run(*arguments):
    return subprocess.run([REPORT, *arguments], capture_output=True, text=True, check=True).stdout


def main():
    failures = 0
    with tempfile.TemporaryDirectory() as folder:
        log = os.path.join(folder, "stage.log")
        for name, text, wanted in COUNTS:
            with open(log, "w") as out:
                out.write(text)
            seen = run("counts", log)
            if seen != wanted:
                print(f"FAIL counts, {name}: {seen!r}, wanted {wanted!r}")
                failures += 1
        with open(log, "w") as out:
            out.write(SUMMARY.format(900) + SKIPS)
        os.makedirs(os.path.join(folder, "Testing", "Temporary"))
        with open(os.path.join(folder, "Testing", "Temporary", "LastTest.log"), "w") as out:
            out.write(LAST_TEST)
        wanted = ("3 tests skipped, and why:\n"
                  "  app.EndRequests.Sigsegv: a sanitizer's\n"
                  "  e2e.sim.startup: cannot run here, missing: Xvfb\n"
                  "  ui.window_slot_test: WindowSlotTest::slots() needs the offscreen platform\n")
        seen = run("skips", log, folder)
        if seen != wanted:
            print(f"FAIL skips: {seen!r}, wanted {wanted!r}")
            failures += 1
    if not failures:
        print("ctest-report: every tally and every reason as it should be")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
