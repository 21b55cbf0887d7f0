"""A Python program on the simulator's libgpib.so.0, as a measurement script
would talk to the controller: linux-gpib's calls through ctypes (Debian's
python3, nothing installed with pip), on a bus of its own.

    python_client_test.py LIBGPIB [unittest options]
"""

import ctypes
import os
import secrets
import shutil
import sys
import tempfile
import unittest

import gpib_client

LIBRARY = None
ERR, TIMO, END, SRQI, CMPL = 0x8000, 0x4000, 0x2000, 0x1000, 0x0100

# The query, ended each way a controller takes a line, and whether EOI goes
# with the last byte.
ENDINGS = [("LF", b"\n", 1), ("CR LF", b"\r\n", 1), ("EOI", b"", 1), ("LF, no EOI", b"\n", 0)]


class PythonClient(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # Before the library's first call: the bus is chosen when it connects.
        cls.runtime = tempfile.mkdtemp(prefix="kerrow-python-test-")
        os.chmod(cls.runtime, 0o700)
        os.environ["XDG_RUNTIME_DIR"] = cls.runtime
        os.environ["KERROW_SIM_BUS"] = "python-" + secrets.token_hex(6)
        cls.lib = gpib_client.load(LIBRARY)
        cls.client = gpib_client.Client(cls.lib)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.runtime, ignore_errors=True)

    def setUp(self):
        opened = self.client.dev(0, 7, eot=1)
        self.assertFalse(opened["sta"] & ERR, opened)
        self.ud = opened["ud"]

    def tearDown(self):
        self.client.onl(self.ud, 0)

    def write(self, data, eot=1):
        self.lib.ibeot(self.ud, eot)
        return self.client.wrt(self.ud, data)

    def test_the_queries_with_each_ending(self):
        for name, ending, eot in ENDINGS:
            with self.subTest(ending=name):
                written = self.write(b"%X1" + ending, eot)
                self.assertEqual(written["sta"], END | CMPL if eot else CMPL, written)
                self.assertEqual(written["cnt"], 3 + len(ending))
                status = self.client.rd(self.ud, 4)
                self.assertEqual(status["sta"], END | CMPL)
                self.assertEqual(status["data"], "\x00\x80\x00\x00")
                self.write(b"?X1" + ending, eot)
                position = self.client.rd(self.ud, 256)
                self.assertEqual(position["sta"], END | CMPL)
                self.assertEqual(position["data"], "0\r\n")

    def test_a_step_ends_with_a_service_request(self):
        self.write(b"X1L9999R0F240000P7DG\r\n")
        waited = self.client.wait(0, SRQI | TIMO)
        self.assertTrue(waited["sta"] & SRQI, waited)
        self.assertFalse(waited["sta"] & TIMO, waited)
        self.assertEqual(waited["cnt"], 0)
        polled = self.client.rsp(self.ud)
        self.assertEqual((polled["sta"], polled["err"], polled["cnt"], polled["byte"]),
                         (CMPL, 0, 0, 0x40))
        self.assertEqual(self.client.rsp(self.ud)["byte"], 0)
        self.assertFalse(self.client.wait(0, 0)["sta"] & SRQI)
        self.write(b"?X1\n")
        self.assertEqual(self.client.rd(self.ud, 256)["data"], "-7\r\n")
        self.write(b"X1S0\n")

    def test_a_read_with_nothing_to_read_times_out(self):
        self.lib.ibtmo(self.ud, 7)  # T10ms
        read = self.client.rd(self.ud, 4)
        self.assertEqual((read["sta"], read["err"], read["cnt"]), (ERR | TIMO | CMPL, 6, 0))
        self.assertEqual(self.lib.gpib_error_string(read["err"]), b"EABO 6: Operation aborted")
        # The next good call clears iberr.
        self.assertEqual(self.client.wait(self.ud, 0)["err"], 0)

    def test_the_controller_is_found_by_name(self):
        named = self.lib.ibfind(b"kerrow")
        self.assertGreaterEqual(named, 16)
        pad = ctypes.c_int(-1)
        self.lib.ibask(named, 1, ctypes.byref(pad))  # IbaPAD
        self.assertEqual(pad.value, 7)
        self.assertFalse(self.lib.ibonl(named, 0) & ERR)
        board = self.lib.ibfind(b"gpib0")
        self.assertGreaterEqual(board, 16)
        found = self.client.ln(board, 7)
        self.assertEqual(found["found"], 1)
        self.assertFalse(self.lib.ibonl(board, 0) & ERR)


if __name__ == "__main__":
    LIBRARY = os.path.abspath(sys.argv.pop(1))
    unittest.main()
