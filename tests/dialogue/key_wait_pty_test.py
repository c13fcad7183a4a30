#!/usr/bin/env python3
"""Tests of the closing key wait on a terminal.

The program runs with its numbers on standard input (a file or a pipe) and, as its controlling
terminal, a pseudo-terminal that the test itself holds: the test types the keys on the master
side, reads there whatever would be echoed, and checks the terminal's mode through the slave.

The program comes from SOMMA_FRAZIONI (set by CTest). SOMMA_FRAZIONI_RUNNER, if set, is a command
to run it with (an emulator that runs it in its own process, such as qemu-user).
"""

import fcntl
import os
import select
import shlex
import signal
import struct
import subprocess
import tempfile
import termios
import time
import unittest
import pty

PROGRAM = shlex.split(os.environ.get("SOMMA_FRAZIONI_RUNNER", "")) + [os.environ["SOMMA_FRAZIONI"]]
RESULT_LINE = b"La somma delle frazioni inserite \xe8: 5/6\n"
DEADLINE_SECONDS = 10
# How long a program that should be waiting is watched for not ending.
STILL_WAITING_SECONDS = 0.5


class TerminalSession:
    """A pseudo-terminal, and the program running with it as its controlling terminal."""

    def __init__(self, test: unittest.TestCase, echo=True):
        self.test = test
        self.master, self.slave = pty.openpty()
        if not echo:
            attributes = termios.tcgetattr(self.slave)
            attributes[3] &= ~termios.ECHO
            termios.tcsetattr(self.slave, termios.TCSANOW, attributes)
        self.mode_before = termios.tcgetattr(self.slave)
        self.process = None

    def __enter__(self):
        return self

    def __exit__(self, *_):
        if self.process is not None and self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        if self.process is not None:
            self.process.stdout.close()
            self.process.stderr.close()
        os.close(self.master)
        os.close(self.slave)

    def start(self, stdin=subprocess.PIPE):
        slave = self.slave

        def take_terminal():
            # Runs in the child after setsid(): the pty becomes its controlling terminal.
            fcntl.ioctl(slave, termios.TIOCSCTTY, 0)

        self.process = subprocess.Popen(
            PROGRAM,
            stdin=stdin,
            stdout=subprocess.PIPE,
            stderr=subprocess.PIPE,
            start_new_session=True,
            preexec_fn=take_terminal,
        )
        if stdin == subprocess.PIPE:
            self.process.stdin.write(b"1 2 1 3\n")
            self.process.stdin.close()

    def terminal_is_raw(self):
        return not termios.tcgetattr(self.slave)[3] & termios.ICANON

    def wait_until_waiting_for_key(self):
        deadline = time.monotonic() + DEADLINE_SECONDS
        while not self.terminal_is_raw():
            self.test.assertIsNone(self.process.poll(), "ended without waiting for a key")
            self.test.assertLess(time.monotonic(), deadline, "never put the terminal in raw mode")
            time.sleep(0.01)
        time.sleep(STILL_WAITING_SECONDS)
        self.test.assertIsNone(self.process.poll(), "ended before a key was pressed")

    def type(self, keys: bytes):
        os.write(self.master, keys)

    def finish(self):
        """Waits for the program to end: its exit status, standard output and standard error."""
        status = self.process.wait(timeout=DEADLINE_SECONDS)
        return status, self.process.stdout.read(), self.process.stderr.read()

    def echoed(self) -> bytes:
        shown = b""
        while select.select([self.master], [], [], 0.2)[0]:
            shown += os.read(self.master, 1024)
        return shown

    def unread_keys(self) -> int:
        return struct.unpack("i", fcntl.ioctl(self.slave, termios.FIONREAD, b"\0\0\0\0"))[0]

    def assert_terminal_as_before(self):
        self.test.assertEqual(termios.tcgetattr(self.slave), self.mode_before)


class KeyWait(unittest.TestCase):
    def test_waits_for_a_key_even_with_input_from_a_file(self):
        with TerminalSession(self) as session, tempfile.TemporaryFile() as numbers:
            numbers.write(b"1\n2\n1\n3\n")
            numbers.seek(0)
            session.start(stdin=numbers)
            session.wait_until_waiting_for_key()
            session.type(b"k")
            status, output, errors = session.finish()
            self.assertEqual(status, 0)
            self.assertTrue(output.endswith(RESULT_LINE), output)
            self.assertEqual(errors, b"")
            self.assertEqual(session.echoed(), b"", "the key was echoed")
            session.assert_terminal_as_before()

    def test_every_kind_of_key_ends_the_wait_whole(self):
        keys = {
            "letter": b"k",
            "enter": b"\r",
            "ctrl+c": b"\x03",
            "ctrl+z": b"\x1a",
            "ctrl+s": b"\x13",
            "ctrl+backslash": b"\x1c",
            "esc": b"\x1b",
            "alt+x": b"\x1bx",
            "up arrow": b"\x1b[A",
            "f1": b"\x1bOP",
            "f5": b"\x1b[15~",
            "shift+f5": b"\x1b[15;2~",
            "ctrl+right": b"\x1b[1;5C",
            "linux console f1": b"\x1b[[A",
            "accented letter in utf-8": "\u00e8".encode(),
        }
        for name, key in keys.items():
            with self.subTest(key=name), TerminalSession(self) as session:
                session.start()
                session.wait_until_waiting_for_key()
                session.type(key)
                status, output, _ = session.finish()
                self.assertEqual(status, 0)
                self.assertTrue(output.endswith(RESULT_LINE))
                self.assertEqual(session.unread_keys(), 0, "part of the key was left unread")
                self.assertEqual(session.echoed(), b"")
                session.assert_terminal_as_before()

    def test_key_typed_ahead_counts(self):
        # Typed before the wait began (echo off, so the test sees no echo of its own typing).
        with TerminalSession(self, echo=False) as session:
            session.type(b"k")
            session.start()
            status, _, _ = session.finish()
            self.assertEqual(status, 0)
            self.assertEqual(session.unread_keys(), 0)
            session.assert_terminal_as_before()

    def test_terminal_restored_when_ended_from_outside(self):
        for signal_number in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
            with self.subTest(signal=signal_number.name), TerminalSession(self) as session:
                session.start()
                session.wait_until_waiting_for_key()
                session.process.send_signal(signal_number)
                status, _, _ = session.finish()
                self.assertEqual(status, -signal_number)
                session.assert_terminal_as_before()


if __name__ == "__main__":
    unittest.main(verbosity=2)
