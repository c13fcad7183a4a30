#!/usr/bin/env python3
"""Tests of the program's lines on standard error where standard output and standard error are
one terminal: a line on standard error starts a line of the screen, also when a prompt waits
without its line end, and nothing is added where the streams are apart.

The program writes to a pseudo-terminal that the test holds, and reads its numbers from a pipe or
from that terminal, where the test types them once each prompt is on the screen; it has no
controlling terminal, so that its key wait ends at once. The screen is what the master side
reads: the terminal shows each line end as CR LF.

The program comes from SOMMA_FRAZIONI (set by CTest). SOMMA_FRAZIONI_RUNNER, if set, is a command
to run it with (an emulator that runs it in its own process, such as qemu-user).
"""

import os
import pathlib
import pty
import subprocess
import sys
import unittest

# The shared test support, in tests/support; nothing of it is left behind in the tree.
sys.dont_write_bytecode = True
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2]))
from support.program import read_until, started  # noqa: E402
from support.texts import INPUT_ENDED, NOT_A_NUMBER, P1, P2, P3, P4, RESULT  # noqa: E402

DEADLINE_SECONDS = 10


def on_screen(text: bytes) -> bytes:
    """`text` as the terminal shows it."""
    return text.replace(b"\n", b"\r\n")


class Terminal:
    """A pseudo-terminal; the program runs with the given standard streams, the slave side for
    those named "terminal"."""

    def __init__(self, test: unittest.TestCase):
        self.test = test
        self.master, self.slave = pty.openpty()
        self.screen = b""

    def __enter__(self):
        return self

    def __exit__(self, *_):
        os.close(self.master)
        os.close(self.slave)

    def streams(self, *kinds):
        return [self.slave if kind == "terminal" else subprocess.PIPE for kind in kinds]

    def read_until_shown(self, text: bytes):
        """Reads the screen until it ends with `text`."""
        self.screen += read_until([self.master], DEADLINE_SECONDS,
                                  until=lambda shown: (self.screen + shown).endswith(text))[0]
        self.test.assertTrue(self.screen.endswith(text), self.screen)

    def type(self, keys: bytes):
        os.write(self.master, keys)


def run(stdin, stdout, stderr, numbers=b""):
    """The program with those streams, `numbers` written to a piped standard input; its exit
    status and whatever its piped streams gave."""
    with started(stdin=stdin, stdout=stdout, stderr=stderr, start_new_session=True) as process:
        if stdin == subprocess.PIPE:
            process.stdin.write(numbers)
            process.stdin.close()
        piped = [stream for stream in (process.stdout, process.stderr) if stream is not None]
        given = read_until(piped, DEADLINE_SECONDS)
        return process.wait(timeout=DEADLINE_SECONDS), given


class OneTerminal(unittest.TestCase):
    def test_numbers_from_a_pipe_a_line_of_its_own_after_the_prompt(self):
        # 3/4 and 1,5 as one answer each: the line comes after the prompt that follows the number
        # taken, where the screen waits mid-line.
        with Terminal(self) as terminal:
            status, _ = run(subprocess.PIPE, *terminal.streams("terminal", "terminal"),
                            numbers=b"3/4\n4\n1,5\n2\n")
            self.assertEqual(status, 0)
            terminal.read_until_shown(on_screen(RESULT + b"5/4\n"))
            self.assertEqual(terminal.screen, on_screen(
                P1 + P2 + b"\n" + NOT_A_NUMBER + b"\n" + P2 + P3 + P4 + b"\n" + NOT_A_NUMBER
                + b"\n" + P4 + RESULT + b"5/4\n"))

    def test_typed_on_the_terminal_a_line_of_its_own_and_no_empty_one(self):
        # What is typed is echoed: after Enter the screen is at a line's start already, and after
        # the next prompt, or Ctrl+D on an empty line, it is not. Each answer is typed once its
        # prompt is on the screen, as a user types it (typed ahead, its echo would come first).
        with Terminal(self) as terminal:
            with started(stdin=terminal.slave, stdout=terminal.slave, stderr=terminal.slave,
                         start_new_session=True) as process:
                terminal.read_until_shown(on_screen(P1))
                for typed, shown in ((b"abc\n", b"abc\n" + NOT_A_NUMBER + b"\n" + P1),
                                     (b"3/4\n", b"3/4\n" + P2 + b"\n" + NOT_A_NUMBER + b"\n" + P2),
                                     (b"4 1\n", b"4 1\n" + P3 + P4),
                                     (b"\x04", b"\n" + INPUT_ENDED + b"\n")):
                    terminal.type(typed)
                    terminal.read_until_shown(on_screen(shown))
                self.assertEqual(process.wait(timeout=DEADLINE_SECONDS), 1)
            self.assertEqual(terminal.screen, on_screen(
                P1 + b"abc\n" + NOT_A_NUMBER + b"\n" + P1 + b"3/4\n" + P2 + b"\n" + NOT_A_NUMBER
                + b"\n" + P2 + b"4 1\n" + P3 + P4 + b"\n" + INPUT_ENDED + b"\n"))

    def test_streams_apart_nothing_added(self):
        # Standard error elsewhere (a pipe, a log), or standard output: each byte for byte.
        for stdout, stderr in (("terminal", "pipe"), ("pipe", "terminal")):
            with self.subTest(stdout=stdout, stderr=stderr), Terminal(self) as terminal:
                status, (piped,) = run(subprocess.PIPE, *terminal.streams(stdout, stderr),
                                       numbers=b"x 1 2 1 3\n1 2 1 3\n")
                self.assertEqual(status, 0)
                prompts = P1 + P1 + P2 + P3 + P4 + RESULT + b"5/6\n"
                error = NOT_A_NUMBER + b"\n"
                shown_there, piped_here = (prompts, error) if stdout == "terminal" else (
                    error, prompts)
                terminal.read_until_shown(on_screen(shown_there))
                self.assertEqual(terminal.screen, on_screen(shown_there))
                self.assertEqual(piped, piped_here)


if __name__ == "__main__":
    unittest.main(verbosity=2)
