"""The shared bus when a program or the bus itself misbehaves: a program
killed in the middle of a call, a frozen bus process, a flood of
connections and of announced frames. Client processes of gpib_client.py,
each timed on the monotonic clock with bounds generous enough for a loaded
machine and far below what each fault costs.

    bus_faults_test.py LIBGPIB [unittest options]
"""

import os
import resource
import select
import signal
import socket
import struct
import subprocess
import sys
import time
import unittest

import shared_bus_test
from shared_bus_test import ERR, TIMO, BusFixture, ClientProcess, bus_process_id

EABO = 6
T300MS, T1S, T10S = 10, 11, 13
# What the bus may cost a program beyond its own time-out.
MARGIN = 1.0
# Under the sanitizers (their runtime preloaded for Python, the bus built
# with them): the allocator keeps freed memory in quarantine, and the
# undefined-behaviour check of a virtual call needs a free descriptor of its
# own, so neither the bus's size nor a bus at its descriptor limit can be
# measured there.
SANITIZED = "libasan" in os.environ.get("LD_PRELOAD", "")


class LimitedClient(ClientProcess):
    """A client whose descriptor limit the bus it starts inherits."""

    def __init__(self, env, files):
        def limit():
            resource.setrlimit(resource.RLIMIT_NOFILE, (files, files))
        self.process = subprocess.Popen(
            [sys.executable, os.path.join(shared_bus_test.HERE, "gpib_client.py"),
             shared_bus_test.LIBRARY],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env, text=True,
            preexec_fn=limit)


def timed(call):
    start = time.monotonic()
    result = call()
    return result, time.monotonic() - start


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat", encoding="ascii") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def resident_mib(pid):
    with open(f"/proc/{pid}/status", encoding="ascii") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    raise AssertionError("no VmRSS")


def raw_connections(path, count):
    """Up to `count` connections of this user's that say nothing; those the
    bus refuses or cannot take yet are left out."""
    out = []
    for _ in range(count):
        s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        s.setblocking(False)
        try:
            s.connect(path)
            out.append(s)
        except OSError:
            s.close()
    return out


def readable(s):
    """Something to read, or the end: from a connection the bus refused."""
    ready, _, _ = select.select([s], [], [], 0)
    return bool(ready)


class BusFaults(BusFixture):
    def tearDown(self):
        for c in getattr(self, "sockets", []):
            c.close()
        super().tearDown()

    def test_a_program_killed_in_a_read_holds_the_bus_no_longer(self):
        a, b = self.client(), self.client()
        ua = a.ask(f"dev 0 7 {T10S}")["ud"]
        ub = b.open()
        # A's read has nothing to read: it holds the bus for its 10 s.
        a.send(f"rd {ua} 4")
        time.sleep(0.3)
        a.kill()
        self.clients.remove(a)
        reply, took = timed(lambda: b.position(ub))
        self.assertEqual(reply, "0\r\n")
        self.assertLess(took, 1.0)

    def test_a_frozen_bus_ends_each_call_at_its_time_out(self):
        a = self.client()
        ua = a.open()
        self.assertFalse(a.ask(f"cfg 0 3 {T300MS}")["sta"] & ERR)
        pid = bus_process_id(self.socket_path())
        os.kill(pid, signal.SIGSTOP)
        try:
            # (call, the time-out it has)
            for call, limit in [(f"wrt {ua} ?X1\\r\\n", 1.0), (f"rd {ua} 256", 1.0),
                                (f"rsp {ua}", 1.0), ("wait 0 0", 0.3),
                                ("wait 0 0x5000", 0.3), (f"ln 0 7", 0.3)]:
                with self.subTest(call=call):
                    answer, took = timed(lambda: a.ask(call))
                    self.assertEqual(answer["sta"] & (ERR | TIMO), ERR | TIMO, answer)
                    self.assertEqual(answer["err"], EABO, answer)
                    self.assertGreaterEqual(took, limit * 0.9)
                    self.assertLess(took, limit + MARGIN)
        finally:
            os.kill(pid, signal.SIGCONT)
        # The late replies are passed over; the program's device is still its own.
        self.assertEqual(a.position(ua), "0\r\n")
        a.line(ua, "X1S12")
        self.assertEqual(a.position(ua), "12\r\n")

    def test_a_flood_of_connections_neither_spins_the_bus_nor_shuts_out_a_program(self):
        for files in (256,) if SANITIZED else (64, 256):
            with self.subTest(files=files):
                name = f"{self.name}-{files}"
                a = LimitedClient(self.env(name), files)
                self.clients.append(a)
                ua = a.open()
                path = self.socket_path(name)
                pid = bus_process_id(path)
                self.sockets = raw_connections(path, 400)
                time.sleep(0.5)
                before = cpu_seconds(pid)
                time.sleep(1.0)
                self.assertLess(cpu_seconds(pid) - before, 0.3)
                # A program that comes now is answered or refused, at once.
                answer, took = timed(lambda: self.client(name).ask("dev 0 7"))
                self.assertLess(took, 2.0, answer)
                # One that was there is served as before.
                self.assertEqual(a.position(ua), "0\r\n")
                for s in self.sockets:
                    s.close()

    @unittest.skipIf(SANITIZED, "the sanitizers' allocator keeps what is freed")
    def test_announced_and_sent_frames_are_given_back(self):
        a = self.client()
        a.open()
        path = self.socket_path()
        pid = bus_process_id(path)
        base = resident_mib(pid)
        self.sockets = raw_connections(path, 200)
        time.sleep(0.5)
        # Those the bus took (it refuses what passes its number of clients)
        # each announce the longest frame the bus takes, and send nothing.
        taken = [s for s in self.sockets if not readable(s)]
        self.assertGreaterEqual(len(taken), 50)
        for s in taken:
            s.setblocking(True)
            s.sendall(struct.pack("<I", 1 << 20))
        time.sleep(1.0)
        self.assertLess(resident_mib(pid) - base, 24, "announced frames")
        # Each completes it as a 1 MiB write to no device, and is answered.
        body = bytes([5]) + struct.pack("<6hi", 99, 0, 0, 0, 0, 0, 0)
        body += b"x" * ((1 << 20) - len(body))
        for s in taken:
            s.sendall(body)
        for s in taken:
            s.settimeout(shared_bus_test.PATIENCE)
            self.assertTrue(s.recv(4))
        time.sleep(0.5)
        self.assertLess(resident_mib(pid) - base, 24, "frames served")


if __name__ == "__main__":
    shared_bus_test.LIBRARY = os.path.abspath(sys.argv.pop(1))
    unittest.main()
