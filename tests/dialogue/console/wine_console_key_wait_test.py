#!/usr/bin/env python3
"""The Windows build's key wait, on a real console: wine's, drawn on a pseudo-terminal that the
test holds. The program reads its numbers from that console and then waits on it with the real
console calls.

Driving wine's console: it switches the terminal to raw mode a moment after it starts, so the
test types only once canonical mode is off, and Enter is a carriage return. It draws every
character between cursor escape sequences and turns blanks into cursor moves, so the screen is
compared with those stripped and blanks ignored.

The program comes from SOMMA_FRAZIONI, the wine loader from SOMMA_FRAZIONI_RUNNER; WINEPREFIX
names a prefix with a persistent wineserver (see wine_prefix.py).
"""

import contextlib
import os
import pathlib
import re
import sys
import time
import unittest
import pty

# The shared test support, in tests/support; nothing of it is left behind in the tree.
sys.dont_write_bytecode = True
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2]))
from support.program import read_until, started  # noqa: E402
from support.terminal import is_raw, make_controlling  # noqa: E402

DEADLINE_SECONDS = 20
STILL_WAITING_SECONDS = 1.0
ESCAPE_SEQUENCE = re.compile(rb"\x1b(\[[0-9;?]*[ -/]*[@-~]|[@-Z\\-_])")


class WineConsole:
    """wine running the program with a pseudo-terminal as its console."""

    def __init__(self, test: unittest.TestCase):
        self.test = test
        self.master, slave = pty.openpty()
        self.screen = b""

        self.running = contextlib.ExitStack()
        self.process = self.running.enter_context(started(
            stdin=slave, stdout=slave, stderr=slave, start_new_session=True,
            preexec_fn=lambda: make_controlling(0)))
        self.slave = slave

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.running.close()
        os.close(self.master)
        os.close(self.slave)

    def read_screen(self, seconds: float) -> None:
        self.screen += read_until([self.master], seconds)[0]

    def shown(self) -> bytes:
        """What the screen says, without cursor movements and blanks."""
        return re.sub(rb"\s", b"", ESCAPE_SEQUENCE.sub(b"", self.screen))

    def wait_for_raw_mode(self):
        deadline = time.monotonic() + DEADLINE_SECONDS
        while not is_raw(self.slave):
            self.test.assertLess(time.monotonic(), deadline, "wine never took the console")
            self.read_screen(0.01)

    def whole_screen(self) -> str:
        """Everything drawn, as it came: a crash's message whole (wine's line with the faulting
        address, its debugger's list of modules), for the failure to show."""
        return self.screen.decode(errors="replace")

    def wait_for_screen(self, text: bytes):
        deadline = time.monotonic() + DEADLINE_SECONDS
        while text not in self.shown():
            self.test.assertIsNone(self.process.poll(), self.whole_screen())
            self.test.assertLess(time.monotonic(), deadline, self.whole_screen())
            self.read_screen(0.05)

    def type(self, keys: bytes):
        os.write(self.master, keys)


class KeyWaitOnTheConsole(unittest.TestCase):
    def test_waits_for_a_key_and_any_key_ends_it(self):
        keys = {"letter": b"k", "up arrow": b"\x1b[A", "f5": b"\x1b[15~", "ctrl+c": b"\x03"}
        for name, key in keys.items():
            with self.subTest(key=name), WineConsole(self) as console:
                console.wait_for_raw_mode()
                for answer, prompt in ((b"1", b"primonumeratore:"), (b"2", b"primodenominatore:"),
                                       (b"1", b"secondonumeratore:"),
                                       (b"3", b"secondodenominatore:")):
                    console.wait_for_screen(b"Inserisciil" + prompt)
                    console.type(answer + b"\r")
                console.wait_for_screen(b"frazioniinserite")
                console.wait_for_screen(b":5/6")
                console.read_screen(STILL_WAITING_SECONDS)
                self.assertIsNone(console.process.poll(), "ended before a key was pressed")
                shown_before_key = console.shown()

                console.type(key)
                status = console.process.wait(timeout=DEADLINE_SECONDS)
                console.read_screen(0.2)
                self.assertEqual(status, 0, console.whole_screen())
                console.read_screen(0.2)
                self.assertEqual(console.shown(), shown_before_key, "the key was echoed")


if __name__ == "__main__":
    unittest.main(verbosity=2)
