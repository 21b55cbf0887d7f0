"""A GPIB client of the project's own: linux-gpib's C interface through
ctypes, on whichever libgpib.so.0 it is given (the simulator's, in the
tests), as a measurement script would use it.

Run as a program, it is one client process of the shared-bus tests: it reads
one call a line from standard input and answers each with one line of JSON
on standard output, so that a test can drive several client processes step
by step:

    dev 0 7              -> {"ud": 16, "sta": 256, "err": 0, "cnt": 0}
    wrt 16 ?X1\\r\\n        (backslash escapes \\r, \\n, \\xNN)
    rd 16 256            -> {..., "data": "0\\r\\n"}
    rsp 16               -> {..., "byte": 64}
    wait 0 0x5000
    ln 0 7               -> {..., "found": 1}
    onl 16 0
    cfg 0 3 15           (ibconfig: the board's time-out, T100s)
    pid                  -> {"pid": 4711}
"""

import ctypes
import json
import os
import signal
import sys

ERR = 0x8000
TIMO = 0x4000
END = 0x2000
SRQI = 0x1000
CMPL = 0x0100


def load(path):
    """The library, with linux-gpib's argument and result types."""
    lib = ctypes.CDLL(path)
    c_int, c_long, c_short = ctypes.c_int, ctypes.c_long, ctypes.c_short
    types = {
        "ibdev": ([c_int] * 6, c_int),
        "ibfind": ([ctypes.c_char_p], c_int),
        "ibconfig": ([c_int] * 3, c_int),
        "ibask": ([c_int, c_int, ctypes.POINTER(c_int)], c_int),
        "ibln": ([c_int, c_int, c_int, ctypes.POINTER(c_short)], c_int),
        "ibonl": ([c_int, c_int], c_int),
        "ibwrt": ([c_int, ctypes.c_void_p, c_long], c_int),
        "ibrd": ([c_int, ctypes.c_void_p, c_long], c_int),
        "ibrsp": ([c_int, ctypes.c_char_p], c_int),
        "ibwait": ([c_int, c_int], c_int),
        "ibtmo": ([c_int, c_int], c_int),
        "ibeot": ([c_int, c_int], c_int),
        "ibclr": ([c_int], c_int),
        "ThreadIbsta": ([], c_int),
        "ThreadIberr": ([], c_int),
        "ThreadIbcntl": ([], c_long),
        "gpib_error_string": ([c_int], ctypes.c_char_p),
    }
    for name, (arguments, result) in types.items():
        function = getattr(lib, name)
        function.argtypes = arguments
        function.restype = result
    return lib


def unescape(text):
    return text.encode("latin-1").decode("unicode_escape").encode("latin-1")


class Client:
    def __init__(self, lib):
        self.lib = lib

    def results(self, **extra):
        out = {"sta": self.lib.ThreadIbsta() & 0xFFFF, "err": self.lib.ThreadIberr(),
               "cnt": self.lib.ThreadIbcntl()}
        out.update(extra)
        return out

    def dev(self, board, pad, timo=11, eot=1, eos=0x140A):
        ud = self.lib.ibdev(board, pad, 0, timo, eot, eos)
        return self.results(ud=ud)

    def wrt(self, ud, data):
        self.lib.ibwrt(ud, data, len(data))
        return self.results()

    def rd(self, ud, count):
        buffer = ctypes.create_string_buffer(count)
        self.lib.ibrd(ud, buffer, count)
        out = self.results()
        out["data"] = buffer.raw[:max(out["cnt"], 0)].decode("latin-1")
        return out

    def rsp(self, ud):
        byte = ctypes.create_string_buffer(1)
        self.lib.ibrsp(ud, byte)
        return self.results(byte=byte.raw[0])

    def wait(self, ud, mask):
        self.lib.ibwait(ud, mask)
        return self.results()

    def ln(self, ud, pad):
        found = ctypes.c_short(-1)
        self.lib.ibln(ud, pad, 0, ctypes.byref(found))
        return self.results(found=found.value)

    def cfg(self, ud, option, value):
        self.lib.ibconfig(ud, option, value)
        return self.results()

    def ask(self, ud, option):
        value = ctypes.c_int(-1)
        self.lib.ibask(ud, option, ctypes.byref(value))
        return self.results(value=value.value)

    def onl(self, ud, value):
        self.lib.ibonl(ud, value)
        return self.results()


def serve(lib_path):
    client = Client(load(lib_path))
    # A program's signal handlers: SIGUSR1's interrupts the call it comes
    # in (installed without SA_RESTART, as Python installs them), SIGUSR2's
    # lets it go on (SA_RESTART).
    # With KERROW_TEST_HANDLERS=restarting the program has SIGUSR2's alone
    # (and no SIGINT handler of Python's), as a C program whose handlers
    # all ask for SA_RESTART.
    if os.environ.get("KERROW_TEST_HANDLERS") == "restarting":
        signal.signal(signal.SIGINT, signal.SIG_DFL)
    else:
        signal.signal(signal.SIGUSR1, lambda *_: None)
    signal.signal(signal.SIGUSR2, lambda *_: None)
    signal.siginterrupt(signal.SIGUSR2, False)
    for line in sys.stdin:
        words = line.rstrip("\n").split(" ", 2 if line.startswith("wrt ") else -1)
        call = words[0]
        if call == "pid":
            answer = {"pid": os.getpid()}
        elif call == "wrt":
            answer = client.wrt(int(words[1]), unescape(words[2]))
        elif call in ("dev", "rd", "wait", "ln", "onl", "cfg", "ask"):
            answer = getattr(client, call)(*(int(w, 0) for w in words[1:]))
        elif call == "rsp":
            answer = client.rsp(int(words[1]))
        else:
            answer = {"error": f"no call {call!r}"}
        print(json.dumps(answer), flush=True)


if __name__ == "__main__":
    serve(sys.argv[1])
