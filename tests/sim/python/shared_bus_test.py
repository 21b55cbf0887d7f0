"""The simulator's libgpib.so.0 as one bus for every program: client
processes of gpib_client.py, each with its own connection, on one simulated
controller, as programs share a real board.

    shared_bus_test.py LIBGPIB [unittest options]

Every test has a bus of its own (KERROW_SIM_BUS) in a runtime folder of its
own (XDG_RUNTIME_DIR), so that the tests never meet another bus.
"""

import json
import os
import secrets
import select
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
LIBRARY = None  # set from the command line
PATIENCE = 30.0  # seconds for any one answer: the machine may be busy

ERR, TIMO, END, SRQI, CMPL = 0x8000, 0x4000, 0x2000, 0x1000, 0x0100
MOVING = 0x80  # bit 7 of the status word's low byte

# The panel's default speeds: a continuous move that runs for seconds.
JOG = "X1L100R200F1000P9999999UG"
# 100 pulses at 240000 pps: over within a millisecond.
QUICK_STEP = "X1L9999R0F240000P100UG"


class ClientProcess:
    """One program on the bus, driven one call at a time."""

    def __init__(self, env):
        self.process = subprocess.Popen(
            [sys.executable, os.path.join(HERE, "gpib_client.py"), LIBRARY],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env, text=True)

    def ask(self, line):
        self.send(line)
        return self.answer()

    def send(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()

    def answer(self):
        ready, _, _ = select.select([self.process.stdout], [], [], PATIENCE)
        if not ready:
            raise AssertionError("the client gave no answer in time")
        text = self.process.stdout.readline()
        if not text:
            raise AssertionError("the client ended")
        return json.loads(text)

    def open(self):
        opened = self.ask("dev 0 7")
        assert not opened["sta"] & ERR, opened
        return opened["ud"]

    def line(self, ud, command):
        return self.ask(f"wrt {ud} {command}\\r\\n")

    def status_word(self, ud, axis="X1"):
        self.line(ud, "%" + axis)
        reply = self.ask(f"rd {ud} 4")
        assert not reply["sta"] & ERR, reply
        data = reply["data"].encode("latin-1")
        return data[0] | (data[1] << 8)

    def position(self, ud, axis="X1"):
        self.line(ud, "?" + axis)
        reply = self.ask(f"rd {ud} 256")
        assert not reply["sta"] & ERR, reply
        return reply["data"]

    def close(self):
        if self.process.poll() is None:
            self.process.stdin.close()
            self.process.wait(PATIENCE)
        self.process.stdout.close()

    def kill(self):
        self.process.kill()
        self.process.wait(PATIENCE)
        self.process.stdin.close()
        self.process.stdout.close()


def bus_process_id(socket_path):
    """The process that serves the bus's socket, as the socket tells it."""
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
        s.connect(socket_path)
        pid, _, _ = struct.unpack("3i", s.getsockopt(socket.SOL_SOCKET, socket.SO_PEERCRED,
                                                     struct.calcsize("3i")))
        return pid


def wait_for(what, probe, timeout=PATIENCE):
    deadline = time.monotonic() + timeout
    while not probe():
        if time.monotonic() > deadline:
            raise AssertionError(f"{what}: not within {timeout} s")
        time.sleep(0.05)


class BusFixture(unittest.TestCase):
    """A bus of the test's own, and its client processes."""

    def setUp(self):
        self.runtime = tempfile.mkdtemp(prefix="kerrow-bus-test-")
        os.chmod(self.runtime, 0o700)
        self.name = "test-" + secrets.token_hex(6)
        self.clients = []

    def tearDown(self):
        for client in self.clients:
            client.close()
        shutil.rmtree(self.runtime, ignore_errors=True)

    def env(self, name=None, trace=None):
        env = dict(os.environ)
        env["XDG_RUNTIME_DIR"] = self.runtime
        env["KERROW_SIM_BUS"] = name or self.name
        env.pop("KERROW_SIM_TRACE", None)
        if trace:
            env["KERROW_SIM_TRACE"] = trace
        return env

    def client(self, name=None, trace=None):
        c = ClientProcess(self.env(name, trace))
        self.clients.append(c)
        return c

    def socket_path(self, name=None):
        return os.path.join(self.runtime, "kerrow-sim", "bus-" + (name or self.name))


class SharedBus(BusFixture):
    def test_what_one_client_does_the_other_sees(self):
        a, b = self.client(), self.client()
        ua, ub = a.open(), b.open()
        # Descriptors are each program's own, as on a real board.
        self.assertEqual((ua, ub), (16, 16))
        a.line(ua, "X1S500")
        self.assertEqual(b.position(ub), "500\r\n")
        a.line(ua, QUICK_STEP)
        # The other program sees the end of the move on the request line,
        # and its poll takes the request for both.
        waited = b.ask("wait 0 0x5000")
        self.assertTrue(waited["sta"] & SRQI, waited)
        self.assertEqual(b.ask(f"rsp {ub}")["byte"], 0x40)
        self.assertEqual(a.ask(f"rsp {ua}")["byte"], 0x00)
        self.assertEqual(a.position(ua), "600\r\n")

    def test_a_stop_from_one_program_stops_the_move_of_another(self):
        a, b = self.client(), self.client()
        ua, ub = a.open(), b.open()
        a.line(ua, JOG)
        self.assertTrue(b.status_word(ub) & MOVING)
        b.line(ub, "E")
        self.assertFalse(a.status_word(ua) & MOVING)
        stopped_at = a.position(ua)
        self.assertEqual(b.position(ub), stopped_at)

    def test_a_program_killed_mid_jog_leaves_the_axis_running(self):
        a, b = self.client(), self.client()
        ua, ub = a.open(), b.open()
        a.line(ua, JOG)
        a.kill()
        self.clients.remove(a)
        # Its device went offline with it; the motion is the controller's.
        self.assertTrue(b.status_word(ub) & MOVING)
        b.line(ub, "E")
        self.assertFalse(b.status_word(ub) & MOVING)

    def test_a_wait_for_the_request_line_does_not_hold_the_bus(self):
        a, b = self.client(), self.client()
        ua, ub = a.open(), b.open()
        del ua
        # A waits for SRQ for up to 100 s; B's calls go on meanwhile, and the
        # end of B's move ends A's wait. A bus held by the wait would keep B's
        # calls until the wait timed out, with TIMO and no SRQI.
        self.assertFalse(a.ask("cfg 0 3 15")["sta"] & ERR)
        a.send("wait 0 0x5000")
        self.assertEqual(b.position(ub), "0\r\n")
        b.line(ub, QUICK_STEP)
        waited = a.answer()
        self.assertEqual(waited["sta"] & (SRQI | TIMO | ERR), SRQI, waited)

    def test_the_trace_holds_every_call_of_every_program(self):
        trace = os.path.join(self.runtime, "calls.log")
        a, b = self.client(trace=trace), self.client(trace=trace)
        pa, pb = a.ask("pid")["pid"], b.ask("pid")["pid"]
        ua, ub = a.open(), b.open()
        a.line(ua, "X1S5")
        b.position(ub)
        a.close()
        b.close()
        self.clients.clear()
        with open(trace, encoding="ascii") as log:
            lines = log.read().splitlines()
        self.assertEqual(lines, [
            f"{pa} ibdev(0, 7, 0, 11, 1, 5130) -> 16 = 0x0100 iberr 0 ibcnt 0",
            f"{pb} ibdev(0, 7, 0, 11, 1, 5130) -> 16 = 0x0100 iberr 0 ibcnt 0",
            f'{pa} ibwrt(16, "X1S5\\r\\n", 6) = 0x2100 iberr 0 ibcnt 6',
            f'{pb} ibwrt(16, "?X1\\r\\n", 5) = 0x2100 iberr 0 ibcnt 5',
            f'{pb} ibrd(16, 256) -> "5\\r\\n" = 0x2100 iberr 0 ibcnt 3',
        ])

    def test_buses_of_different_names_never_meet(self):
        a, b = self.client(), self.client(self.name + "-other")
        ua, ub = a.open(), b.open()
        a.line(ua, "X1S77")
        self.assertEqual(b.position(ub), "0\r\n")
        self.assertEqual(a.position(ua), "77\r\n")
        self.assertNotEqual(bus_process_id(self.socket_path()),
                            bus_process_id(self.socket_path(self.name + "-other")))

    def test_programs_starting_at_once_find_one_bus(self):
        clients = [self.client() for _ in range(10)]
        for c in clients:
            c.send("dev 0 7")
        descriptors = [c.answer()["ud"] for c in clients]
        self.assertEqual(descriptors, [16] * 10)
        clients[0].line(16, "X1S4242")
        for c in clients[1:]:
            self.assertEqual(c.position(16), "4242\r\n")

    def test_the_bus_ends_after_its_last_client(self):
        a, b = self.client(), self.client()
        a.open()
        b.open()
        path = self.socket_path()
        self.assertTrue(os.path.exists(path))
        pid = bus_process_id(path)
        a.close()
        # One client left: the bus stays for it.
        self.assertEqual(b.position(16), "0\r\n")
        b.close()
        self.clients.clear()
        wait_for("the bus's socket gone", lambda: not os.path.exists(path))
        wait_for("the bus process gone", lambda: not os.path.exists(f"/proc/{pid}"))
        self.assertFalse(os.path.exists(path + ".lock"))

    def test_the_bus_stays_while_an_axis_moves(self):
        a = self.client()
        ua = a.open()
        # One pulse a second: far from any limit for as long as the test runs.
        a.line(ua, "X1L1R0F1P9999999UG")
        a.close()
        self.clients.clear()
        path = self.socket_path()
        pid = bus_process_id(path)
        time.sleep(7)  # beyond the 5 s the bus stays after its last client
        self.assertTrue(os.path.exists(f"/proc/{pid}"), "the bus ended under a moving axis")
        b = self.client()
        ub = b.open()
        self.assertTrue(b.status_word(ub) & MOVING)
        b.line(ub, "E")
        self.assertFalse(b.status_word(ub) & MOVING)
        b.close()
        self.clients.clear()
        wait_for("the bus process gone", lambda: not os.path.exists(f"/proc/{pid}"))

    def test_the_bus_outlives_its_last_client_for_a_while(self):
        a = self.client()
        ua = a.open()
        a.line(ua, "X1S31")
        a.close()
        self.clients.clear()
        b = self.client()
        self.assertEqual(b.position(b.open()), "31\r\n")

    def test_a_bus_name_stays_inside_the_bus_folder(self):
        name = "../../escaped bus"
        c = self.client(name)
        c.open()
        folder = os.path.join(self.runtime, "kerrow-sim")
        entries = sorted(os.listdir(folder))
        self.assertEqual(len(entries), 2, entries)  # the socket and its lock
        self.assertTrue(all(e.startswith("bus-~") for e in entries), entries)
        self.assertEqual(sorted(os.listdir(self.runtime)), ["kerrow-sim"])

    def test_a_bus_folder_open_to_others_is_not_used(self):
        folder = os.path.join(self.runtime, "kerrow-sim")
        os.mkdir(folder, 0o700)
        os.chmod(folder, 0o755)
        c = self.client()
        opened = c.ask("dev 0 7")
        self.assertEqual(opened["ud"], -1)
        self.assertTrue(opened["sta"] & ERR)
        self.assertEqual(opened["err"], 0)  # EDVR: the driver could not reach its bus
        self.assertEqual(os.listdir(folder), [])


if __name__ == "__main__":
    LIBRARY = os.path.abspath(sys.argv.pop(1))
    unittest.main()
