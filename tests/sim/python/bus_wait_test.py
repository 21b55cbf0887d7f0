"""Waits on the shared simulated bus as on a real board: a wait without TIMO
in its mask lasts until its condition holds, whatever program brings it
about; with TIMO it ends at the time-out; a signal to the waiting program
ends it as it ends linux-gpib's; a board descriptor's settings are each
program's own.

    bus_wait_test.py LIBGPIB [unittest options]

Each test has a bus of its own, as in shared_bus_test.py. Times are bounds
on the monotonic clock, which is the bus's clock too.
"""

import os
import select
import signal
import sys
import time
import unittest

import shared_bus_test
from shared_bus_test import CMPL, ERR, QUICK_STEP, SRQI, TIMO, ClientProcess

RQS = 0x0800
CIC = 0x0020
EDVR, EINTR = 0, 4
IbcTMO, IbcAUTOPOLL = 0x3, 0x7
T1s, T3s, T100ms = 11, 12, 9
# How long a program may take to see what another did, on a busy machine.
SLACK = 1.5


def pending(client, seconds):
    """The client's call has not been answered within `seconds`."""
    ready, _, _ = select.select([client.process.stdout], [], [], seconds)
    return not ready


class Waits(unittest.TestCase):
    # A bus of its own for each test, as SharedBus has (not its tests).
    setUp = shared_bus_test.SharedBus.setUp
    tearDown = shared_bus_test.SharedBus.tearDown
    env = shared_bus_test.SharedBus.env
    client = shared_bus_test.SharedBus.client

    def test_a_wait_for_the_request_line_lasts_until_another_programs_move_ends(self):
        a, b = self.client(), self.client()
        ub = b.open()
        # Nothing moves: the wait has nothing due on the board, and still
        # does not end (no EABO at once, no TIMO: there is none in its mask).
        a.send("wait 0 0x1000")
        self.assertTrue(pending(a, 1.2), "the wait ended with nothing to end it")
        started = time.monotonic()
        self.assertFalse(b.line(ub, QUICK_STEP)["sta"] & ERR)
        waited = a.answer()
        took = time.monotonic() - started
        self.assertEqual(waited["sta"] & (SRQI | TIMO | ERR), SRQI, waited)
        self.assertEqual(waited["err"], 0, waited)
        self.assertLess(took, SLACK, "the end of the move woke the wait late")
        # The request is the controller's, for any program to poll.
        self.assertEqual(b.ask(f"rsp {ub}")["byte"], 0x40)

    def test_a_wait_for_a_devices_request_ends_with_another_programs_move(self):
        a, b = self.client(), self.client()
        ua, ub = a.open(), b.open()
        self.assertFalse(a.ask(f"cfg 0 {IbcAUTOPOLL} 1")["sta"] & ERR)
        a.send(f"wait {ua} {RQS:#x}")
        self.assertTrue(pending(a, 0.5), "the wait ended with nothing to end it")
        started = time.monotonic()
        b.line(ub, QUICK_STEP)
        waited = a.answer()
        self.assertLess(time.monotonic() - started, SLACK)
        self.assertEqual(waited["sta"] & (RQS | TIMO | ERR), RQS, waited)
        # Automatic polling took the byte; the program's own poll gets it.
        self.assertEqual(a.ask(f"rsp {ua}")["byte"], 0x40)

    def test_a_signal_ends_a_wait_as_it_ends_linux_gpibs(self):
        a = self.client()
        pid = a.ask("pid")["pid"]
        a.send("wait 0 0x1000")
        self.assertTrue(pending(a, 0.3))
        started = time.monotonic()
        os.kill(pid, signal.SIGUSR1)
        waited = a.answer()
        self.assertLess(time.monotonic() - started, SLACK)
        # linux-gpib: the interrupted call fails as a driver error, with
        # the errno (EINTR) in ibcnt.
        self.assertEqual((waited["sta"], waited["err"], waited["cnt"]), (ERR, EDVR, EINTR), waited)
        # The program's next call is served as ever.
        self.assertEqual(a.ask("wait 0 0")["sta"] & ERR, 0)

    def test_a_signal_whose_handler_restarts_calls_lets_the_wait_go_on(self):
        env = self.env()
        env["KERROW_TEST_HANDLERS"] = "restarting"
        a = ClientProcess(env)
        self.clients.append(a)
        pid = a.ask("pid")["pid"]
        a.send("wait 0 0x1000")
        self.assertTrue(pending(a, 0.3))
        os.kill(pid, signal.SIGUSR2)
        self.assertTrue(pending(a, 0.5), "a restarting handler ended the wait")
        # It still ends as ever: another program's move.
        b = self.client()
        b.line(b.open(), QUICK_STEP)
        waited = a.answer()
        self.assertEqual(waited["sta"] & (SRQI | ERR), SRQI, waited)

    def test_a_wait_with_timo_ends_at_the_descriptors_time_out(self):
        a = self.client()
        self.assertFalse(a.ask(f"cfg 0 {IbcTMO} {T1s}")["sta"] & ERR)
        started = time.monotonic()
        waited = a.ask(f"wait 0 {SRQI | TIMO:#x}")
        took = time.monotonic() - started
        self.assertEqual(waited["sta"], TIMO | CIC | CMPL, waited)
        self.assertGreaterEqual(took, 1.0)
        self.assertLess(took, 1.0 + SLACK)

    def test_a_programs_own_time_out_ends_its_wait_not_anothers(self):
        a, b = self.client(), self.client()
        self.assertFalse(a.ask(f"cfg 0 {IbcTMO} {T100ms}")["sta"] & ERR)
        # B's board descriptor still has the library's T3s.
        self.assertEqual(b.ask(f"ask 0 {IbcTMO}")["value"], T3s)
        b.send(f"wait 0 {SRQI | TIMO:#x}")
        started = time.monotonic()
        self.assertEqual(a.ask(f"wait 0 {SRQI | TIMO:#x}")["sta"] & TIMO, TIMO)
        self.assertLess(time.monotonic() - started, 0.1 + SLACK)
        self.assertEqual(a.ask(f"ask 0 {IbcTMO}")["value"], T100ms)
        waited = b.answer()
        self.assertGreaterEqual(time.monotonic() - started, 3.0)
        self.assertEqual(waited["sta"] & (TIMO | ERR), TIMO, waited)


if __name__ == "__main__":
    shared_bus_test.LIBRARY = os.path.abspath(sys.argv.pop(1))
    unittest.main()
