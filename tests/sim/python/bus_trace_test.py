"""The bus's trace (KERROW_SIM_TRACE): one file, written by the bus, named
by the program that starts the bus; opened without following a link, only
as a regular file of the user's, and never waited for.

    bus_trace_test.py LIBGPIB [unittest options]
"""

import os
import stat
import sys
import time
import unittest

import shared_bus_test
from shared_bus_test import ERR, BusFixture

# Another user's id, for a file the bus must not write (the tests run as
# root here, which the permissions would let through).
OTHER_UID = 54321


class BusTrace(BusFixture):
    def lines(self, path):
        with open(path, encoding="ascii") as log:
            return log.read().splitlines()

    def served_at_once(self, client):
        """The program's calls go as they go without a trace."""
        start = time.monotonic()
        ud = client.open()
        self.assertEqual(client.position(ud), "0\r\n")
        self.assertLess(time.monotonic() - start, 3.0)

    def test_every_program_on_the_bus_goes_to_the_one_trace(self):
        trace = os.path.join(self.runtime, "calls.log")
        # The first program names the trace; the second names another file,
        # the third none: all their calls go to the first's.
        a = self.client(trace=trace)
        ua = a.open()
        b = self.client(trace=os.path.join(self.runtime, "other.log"))
        c = self.client()
        pb, pc = b.ask("pid")["pid"], c.ask("pid")["pid"]
        ub, uc = b.open(), c.open()
        a.line(ua, "X1S5")
        self.assertEqual(c.position(uc), "5\r\n")
        for client in self.clients:
            client.close()
        self.clients.clear()
        lines = self.lines(trace)
        self.assertIn(f"{pb} ibdev(0, 7, 0, 11, 1, 5130) -> {ub} = 0x0100 iberr 0 ibcnt 0", lines)
        self.assertEqual(lines[-2:], [
            f'{pc} ibwrt({uc}, "?X1\\r\\n", 5) = 0x2100 iberr 0 ibcnt 5',
            f'{pc} ibrd({uc}, 256) -> "5\\r\\n" = 0x2100 iberr 0 ibcnt 3',
        ])
        self.assertFalse(os.path.exists(os.path.join(self.runtime, "other.log")))
        self.assertEqual(stat.S_IMODE(os.stat(trace).st_mode), 0o600)

    def test_a_link_is_not_followed(self):
        victim = os.path.join(self.runtime, "victim")
        with open(victim, "w", encoding="ascii") as f:
            f.write("kept\n")
        for target in (victim, os.path.join(self.runtime, "made-through-link")):
            with self.subTest(target=target):
                link = os.path.join(self.runtime, "trace-link")
                os.symlink(target, link)
                name = f"{self.name}-{len(target)}"
                self.served_at_once(self.client(name=name, trace=link))
                for client in self.clients:
                    client.close()
                self.clients.clear()
                self.assertTrue(os.path.islink(link))
                os.unlink(link)
        with open(victim, encoding="ascii") as f:
            self.assertEqual(f.read(), "kept\n")
        self.assertFalse(os.path.exists(os.path.join(self.runtime, "made-through-link")))

    def test_a_fifo_costs_no_time(self):
        fifo = os.path.join(self.runtime, "trace-fifo")
        os.mkfifo(fifo, 0o600)
        # Nobody reading it; then a reader that never reads.
        self.served_at_once(self.client(name=self.name + "-1", trace=fifo))
        reader = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
        try:
            self.served_at_once(self.client(name=self.name + "-2", trace=fifo))
            time.sleep(0.2)
            # No trace at all: the FIFO is no file of the bus's.
            try:
                self.assertEqual(os.read(reader, 4096), b"")
            except BlockingIOError:
                pass
        finally:
            os.close(reader)

    @unittest.skipUnless(os.geteuid() == 0, "a file of another user's needs root to make")
    def test_another_users_file_is_not_written(self):
        trace = os.path.join(self.runtime, "theirs.log")
        with open(trace, "w", encoding="ascii"):
            pass
        os.chown(trace, OTHER_UID, OTHER_UID)
        os.chmod(trace, 0o666)
        self.served_at_once(self.client(trace=trace))
        for client in self.clients:
            client.close()
        self.clients.clear()
        self.assertEqual(os.path.getsize(trace), 0)


if __name__ == "__main__":
    shared_bus_test.LIBRARY = os.path.abspath(sys.argv.pop(1))
    unittest.main()
