#!/usr/bin/env python3
"""The Windows build's key wait, on a real console: wine's, drawn on a pseudo-terminal that the
test holds. The program reads its numbers from that console and then waits on it with the real
console calls. And its lines on standard error there, each on a line of its own.

Driving wine's console: it switches the terminal to raw mode a moment after it starts, so the
test types only once canonical mode is off, and Enter is a carriage return. It draws every
character between cursor escape sequences and turns blanks into cursor moves, so the screen is
compared with those stripped and blanks ignored.

Wine delivers a typed Ctrl+C as a signal whatever the console's mode, so Ctrl+C as a key is
written into the console's input by another process of the console, as the console itself
records a typed key: the tests' own console parent (SOMMA_FRAZIONI_CONSOLE_PARENT, see
console_parent_win32.cpp), which stands for the user's shell. It starts the program in its
console, reads the console's input mode before and after the run, and sends it what the user's
side can: the key, a CTRL_C_EVENT (Ctrl+Break, whose path through the program is the same, wine
cannot send), or a start without a window.

The program comes from SOMMA_FRAZIONI, the wine loader from SOMMA_FRAZIONI_RUNNER; WINEPREFIX
names a prefix with a persistent wineserver (see wine_prefix.py).
"""

import contextlib
import os
import pathlib
import re
import subprocess
import sys
import time
import unittest
import pty

# The shared test support, in tests/support; nothing of it is left behind in the tree.
sys.dont_write_bytecode = True
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2]))
from support.program import console_parent_command, read_until, started  # noqa: E402
from support.terminal import is_raw, make_controlling  # noqa: E402

DEADLINE_SECONDS = 20
STILL_WAITING_SECONDS = 1.0
ESCAPE_SEQUENCE = re.compile(rb"\x1b(\[[0-9;?]*[ -/]*[@-~]|[@-Z\\-_])")
RESULT_LINE = b"La somma delle frazioni inserite \xe8: 5/6\r\n"
CONSOLE_PARENT_MISSING = "the tests' console parent was not built with the program"
# The console parent's own statuses: it could not do its part; the program was still running
# long after it should have ended.
COULD_NOT_DO_ITS_PART, STILL_RUNNING = 200, 201
# Wine's line when its default control handler ends a process, shown with its console messages.
ENDED_BY_A_CONTROL_EVENT = b"Terminating process"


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
        keys = {"letter": b"k", "up arrow": b"\x1b[A", "f5": b"\x1b[15~"}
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


class StandardErrorOnTheConsole(unittest.TestCase):
    def test_a_line_of_its_own_and_no_empty_one(self):
        # abc typed: Enter has ended the line already. 3/4: the 3 taken, the next prompt waits
        # mid-line when the bar is found.
        with WineConsole(self) as console:
            console.wait_for_raw_mode()
            console.wait_for_screen(b"Inserisciilprimonumeratore:")
            for typed, shown in ((b"abc", b"-3).Inserisciilprimonumeratore:"),
                                 (b"3/4", b"-3).Inserisciilprimodenominatore:"),
                                 (b"4 1 3", b":13/12")):
                console.type(typed + b"\r")
                console.wait_for_screen(shown)
            lines = ESCAPE_SEQUENCE.sub(b"", console.screen).replace(b"\r", b"").split(b"\n")
            errors = [i for i, line in enumerate(lines) if b"Valore non valido" in line]
            self.assertEqual(len(errors), 2, console.whole_screen())
            for i in errors:
                self.assertTrue(lines[i].startswith(b"Valore non valido"), console.whole_screen())
                self.assertNotEqual(lines[i - 1].strip(), b"", console.whole_screen())
            console.type(b"k")
            self.assertEqual(console.process.wait(timeout=DEADLINE_SECONDS), 0)


def run_console_parent(action: str, on_a_console: bool = True,
                       wine_debug: str = "-all") -> subprocess.CompletedProcess:
    """The console parent doing `action` to the program, in a console of its own drawn on a
    pseudo-terminal that the test holds, or with none; its standard output and error, and the
    program's, are pipes. `wine_debug` says which of wine's messages are shown."""
    master, slave = pty.openpty() if on_a_console else (None, None)
    try:
        return subprocess.run(
            console_parent_command(action),
            stdin=slave if on_a_console else subprocess.DEVNULL,
            capture_output=True, start_new_session=True,
            preexec_fn=(lambda: make_controlling(0)) if on_a_console else None,
            env=dict(os.environ, WINEDEBUG=wine_debug), timeout=120, check=False)
    finally:
        if on_a_console:
            os.close(master)
            os.close(slave)


def modes(completed: subprocess.CompletedProcess) -> tuple:
    """The console's input mode before and after the run, as the console parent saw them."""
    found = re.search(rb"mode before ([0-9a-f]+) after ([0-9a-f]+)", completed.stdout)
    if not found:
        raise AssertionError(completed.stdout + completed.stderr)
    return int(found[1], 16), int(found[2], 16)


@unittest.skipUnless(console_parent_command("key-record"), CONSOLE_PARENT_MISSING)
class WhatTheUsersShellSees(unittest.TestCase):
    """The program started from a shell's console, and that console when the program has ended:
    its input mode is the console's, and outlives the program."""

    def test_ctrl_c_is_an_ordinary_key_during_the_wait(self):
        # With the console's messages on: had Ctrl+C been a signal (the wait in the console's own
        # mode), wine's default handler would have ended the program, and said so.
        completed = run_console_parent("key-record", wine_debug="-all,fixme+console")
        self.assertEqual(completed.returncode, 0, completed.stderr)
        self.assertNotIn(ENDED_BY_A_CONTROL_EVENT, completed.stderr)
        self.assertIn(RESULT_LINE, completed.stdout)
        before, after = modes(completed)
        self.assertNotEqual(before, 0)
        self.assertEqual(after, before)

    def test_a_control_event_during_the_wait_gives_the_console_back(self):
        # CTRL_C_EVENT from another process of the console ends the program whatever the mode,
        # through the default handler, as Ctrl+Break and closing the window would: the console
        # must have its mode back by then.
        completed = run_console_parent("ctrl-c-event", wine_debug="-all,fixme+console")
        self.assertNotIn(completed.returncode, (COULD_NOT_DO_ITS_PART, STILL_RUNNING),
                         completed.stderr)
        self.assertIn(ENDED_BY_A_CONTROL_EVENT, completed.stderr)
        before, after = modes(completed)
        self.assertNotEqual(before, 0)
        self.assertEqual(after, before)

    def test_a_console_without_a_window_is_not_waited_for(self):
        # CREATE_NO_WINDOW, as a runner that hides windows and pipes the output starts it: the
        # console opens, but no key can be typed into it. The program ends without one.
        for on_a_console in (True, False):
            with self.subTest(parent_on_a_console=on_a_console):
                completed = run_console_parent("no-window", on_a_console=on_a_console)
                self.assertEqual(completed.returncode, 0, completed.stderr)
                self.assertTrue(completed.stdout.endswith(RESULT_LINE), completed.stdout)
                self.assertEqual(completed.stderr, b"")


if __name__ == "__main__":
    unittest.main(verbosity=2)
