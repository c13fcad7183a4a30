#!/usr/bin/env python3
"""End-to-end tests of the built program.

Each run gets its standard input through a pipe and starts in a new session, so it has no
controlling terminal: the closing key wait then ends at once and no test ever waits on the
terminal of whoever runs the suite. Standard output is compared byte for byte.

The program comes from SOMMA_FRAZIONI (set by CTest). SOMMA_FRAZIONI_RUNNER, if set, is a command
to run it with (wine, for the Windows build), and SOMMA_FRAZIONI_PLATFORM=windows says that its
lines end in CR LF, SOMMA_FRAZIONI_PLATFORM=web that it is the web page's program under node.
"""

import os
import errno
import fcntl
import json
import pathlib
import resource
import signal
import subprocess
import sys
import tempfile
import time
import unittest

# The shared test support, in tests/support; nothing of it is left behind in the tree.
sys.dont_write_bytecode = True
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1]))
from support.program import (console_parent_command, feed, program_command, read_until,  # noqa: E402
                             started)
from support.texts import NOT_A_NUMBER, P1, P2, P3, P4, RESULT  # noqa: E402

PROGRAM = program_command()
ON_WINDOWS = os.environ.get("SOMMA_FRAZIONI_PLATFORM") == "windows"
# The web page's program, run under node (tests/web/run_in_node.mjs): the page's console is its
# only standard input and output, which never fail, so the failures of files are no concern of it.
ON_WEB = os.environ.get("SOMMA_FRAZIONI_PLATFORM") == "web"
NO_FAILING_FILES = "a web page's console, its only input and output, never fails"
RUNNER = bool(os.environ.get("SOMMA_FRAZIONI_RUNNER"))  # an emulator or wine around the program
SANITIZED = bool(os.environ.get("SOMMA_FRAZIONI_SANITIZED"))
LINE_END = b"\r\n" if ON_WINDOWS else b"\n"
BYTE_ORDER_MARK = b"\xef\xbb\xbf"
TIMEOUT_SECONDS = 60



def result_line(fraction: str) -> bytes:
    return RESULT + fraction.encode() + LINE_END


def fail_on_runner_crash(stdout: bytes, stderr: bytes):
    """Fails with everything wine said when the program, or wine itself, crashed under it: the
    faulting address on standard error, against the modules that its debugger lists on standard
    output, tells which of the two it was."""
    if b"Unhandled" in stderr or b"Unhandled exception" in stdout:
        raise AssertionError("crashed under " + " ".join(PROGRAM[:-1]) + ":\n"
                             + stderr.decode(errors="replace") + "\n"
                             + stdout.decode(errors="replace"))


def run(data: bytes, stdout=subprocess.PIPE, args=(), stdin=None,
        preexec_fn=None, env=None) -> subprocess.CompletedProcess:
    """Runs the program on `data` as its standard input, or on `stdin` where that is given;
    `preexec_fn` runs in the child before the program starts; `env`, variables added to the
    environment."""
    completed = subprocess.run(
        PROGRAM + list(args),
        env=None if env is None else {**os.environ, **env},
        input=data,
        stdin=stdin,
        stdout=stdout,
        stderr=subprocess.PIPE,
        start_new_session=True,
        preexec_fn=preexec_fn,
        timeout=TIMEOUT_SECONDS,
        check=False,
    )
    if ON_WINDOWS:
        fail_on_runner_crash(completed.stdout or b"", completed.stderr or b"")
    return completed


def make_non_blocking(fd: int):
    fcntl.fcntl(fd, fcntl.F_SETFL, fcntl.fcntl(fd, fcntl.F_GETFL) | os.O_NONBLOCK)


def full_non_blocking_pipe():
    """A pipe whose write end is non-blocking, as a parent sharing it may leave it, and full, so
    that the first write finds no room: its two ends, and the bytes it holds."""
    read_end, write_end = os.pipe()
    fcntl.fcntl(write_end, fcntl.F_SETPIPE_SZ, 4096)
    make_non_blocking(write_end)
    filler = b""
    try:
        while True:
            filler += b"." * os.write(write_end, b"." * 4096)
    except BlockingIOError:
        pass
    return read_end, write_end, filler


def error_lines(completed: subprocess.CompletedProcess) -> list:
    return completed.stderr.splitlines()


class Sums(unittest.TestCase):
    """Four numbers in, four prompts and the unreduced sum out, status 0."""

    CASES = [
        # input, prompts shown, result
        (b"1\n2\n1\n3\n", P1 + P2 + P3 + P4, "5/6"),
        (b"1\n2\n1\n2\n", P1 + P2 + P3 + P4, "2/2"),
        (b"-1\n2\n1\n3\n", P1 + P2 + P3 + P4, "-1/6"),
        (b"0\n5\n0\n7\n", P1 + P2 + P3 + P4, "0/35"),
        (b"3\n4\n1\n6\n", P1 + P2 + P3 + P4, "11/12"),
        # Several numbers on one line: every prompt is still written, and the lines may end in
        # CR LF or not at all.
        (b"1 2 1 3\n", P1 + P2 + P3 + P4, "5/6"),
        (b"\t1\r\n2\r\n\r\n 1 3", P1 + P2 + P3 + P4, "5/6"),
        # Octal and hexadecimal: 8/26 + -16/8 = 32/104 - 208/104.
        (b"010 0x1A -0x10 010\n", P1 + P2 + P3 + P4, "-176/104"),
        # Clamping: 2147483647/1 + -2147483648/1.
        (b"99999999999 1 -99999999999 1\n", P1 + P2 + P3 + P4, "-1/1"),
        # Fifteen characters make a number; the rest is the next one (6789).
        (b"1234567890123456789 1 1\n", P1 + P2 + P3 + P4, "2147490436/6789"),
        # A search long enough for the processor's fastest variant (a denominator of 64 or
        # more): one it cannot run dies of an illegal instruction.
        (b"1 100 1 7\n", P1 + P2 + P3 + P4, "107/700"),
        # And one that the variant takes through many whole iterations of its lanes, not only
        # its first and last (998002 candidates, where 1 100 1 7 tests 601).
        (b"1 1000 1 999\n", P1 + P2 + P3 + P4, "1999/999000"),
        # Sums beyond 32 bits are exact.
        (b"2147483647 1 1 2\n", P1 + P2 + P3 + P4, "4294967295/2"),
        (b"-2147483648 1 -2147483648 2147483647\n", P1 + P2 + P3 + P4,
         "-4611686018427387904/2147483647"),
        # Denominators that are zero or negative are asked for again, with no comment.
        (b"1\n-4\n0\n4\n1\n4\n", P1 + P2 + P2 + P2 + P3 + P4, "2/4"),
        (b"1 2 1 -0x3 0 -2147483648 3\n", P1 + P2 + P3 + P4 + P4 + P4 + P4, "5/6"),
        # 08 is 0 then 8: the 0 is refused, and the 8 answers the repeated prompt at once.
        (b"1 08 1 3\n", P1 + P2 + P2 + P3 + P4, "11/24"),
        # The character after the last digit ends the number and is left unread.
        (b"1 2 1 3:\n", P1 + P2 + P3 + P4, "5/6"),
        # A numbers file saved by Notepad as UTF-8 begins with a byte-order mark.
        (BYTE_ORDER_MARK + b"1\r\n2\r\n1\r\n3\r\n", P1 + P2 + P3 + P4, "5/6"),
        (BYTE_ORDER_MARK + b"\n1 2 1 3", P1 + P2 + P3 + P4, "5/6"),
    ]

    def test_sums(self):
        for stdin, prompts, fraction in self.CASES:
            with self.subTest(stdin=stdin):
                completed = run(stdin)
                self.assertEqual(completed.stdout, prompts + result_line(fraction))
                self.assertEqual(completed.stderr, b"")
                self.assertEqual(completed.returncode, 0)

    def test_a_fifteen_character_number_needs_nothing_after_it(self):
        # The input stays open after the last number: a program feeding the dialogue waits for
        # the result before it writes anything more.
        with started(stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                     start_new_session=True) as process:
            feed(process.stdin, b"1 2 1 000000000000003", close=False)
            expected = P1 + P2 + P3 + P4 + result_line("5/6")
            shown, = read_until([process.stdout], 10, size=len(expected))
            self.assertEqual(shown, expected)
            process.stdin.close()
            process.wait(timeout=TIMEOUT_SECONDS)

    def test_arguments_are_ignored(self):
        completed = run(b"1 2 1 3\n", args=["--help", "7"])
        self.assertEqual(completed.stdout, P1 + P2 + P3 + P4 + result_line("5/6"))
        self.assertEqual(completed.returncode, 0)


class UnreadableInput(unittest.TestCase):
    """Something that is not a number: one line on standard error, the line is dropped, and the
    same prompt is asked again. Standard output keeps only the program's own texts."""

    CASES = [
        (b"abc\n1 2 1 3\n", P1 + P1 + P2 + P3 + P4, 1),
        (b"1\nx\n2\n1\n3\n", P1 + P2 + P2 + P3 + P4, 1),
        (b"1 2 1 0x\n3\n", P1 + P2 + P3 + P4 + P4, 1),
        (b"1 2 -\n+ 5\n1 3\n", P1 + P2 + P3 + P3 + P3 + P4, 2),
        # The rest of the bad line goes with it, numbers included.
        (b"1 2 one 7 7\n1\n3\n", P1 + P2 + P3 + P3 + P4, 1),
        (b"\x00\n\xe8\n1 2 1 3\n", P1 + P1 + P1 + P2 + P3 + P4, 2),
        # A control byte is something typed, not the end of the input.
        (b"\x01\n1 2 1 3\n", P1 + P1 + P2 + P3 + P4, 1),
        # A byte-order mark is only skipped at the very start, and only whole.
        (b"1\n" + BYTE_ORDER_MARK + b"2\n2 1 3\n", P1 + P2 + P2 + P3 + P4, 1),
        (BYTE_ORDER_MARK + BYTE_ORDER_MARK + b"1\n1 2 1 3\n", P1 + P1 + P2 + P3 + P4, 1),
        (b"\xef\xbb1\n1 2 1 3\n", P1 + P1 + P2 + P3 + P4, 1),
    ]

    def test_unreadable_input_is_asked_for_again(self):
        for stdin, prompts, complaints in self.CASES:
            with self.subTest(stdin=stdin):
                completed = run(stdin)
                self.assertEqual(completed.stdout, prompts + result_line("5/6"))
                self.assertEqual(len(error_lines(completed)), complaints)
                self.assertTrue(error_lines(completed)[0].startswith(b"Valore non valido"))
                self.assertEqual(completed.returncode, 0)

    def test_a_fraction_or_a_decimal_typed_as_one_answer(self):
        # 3/4 and 1,5: the number before the slip is taken, and the next question names the slip
        # and is asked again; the rest of its line goes.
        completed = run(b"3/4\n4\n1,5\n2\n")
        self.assertEqual(completed.stdout, P1 + P2 + P2 + P3 + P4 + P4 + result_line("5/4"))
        self.assertEqual(error_lines(completed), [NOT_A_NUMBER] * 2)
        self.assertEqual(completed.returncode, 0)


class Failures(unittest.TestCase):
    """A run that cannot write its result explains why on standard error and ends with status 1,
    after the key wait."""

    def assert_failed_with_one_line(self, completed):
        self.assertEqual(completed.returncode, 1)
        self.assertEqual(len(error_lines(completed)), 1, completed.stderr)
        self.assertTrue(completed.stderr.startswith(b"Errore: "), completed.stderr)

    def test_input_that_ends_early(self):
        cases = [
            (b"", P1),
            (b" \n\t\n", P1),
            (b"1 2 1\n", P1 + P2 + P3 + P4),
            (b"1 -2 0\n", P1 + P2 + P2 + P2),
            (b"1 2 1 3", P1 + P2 + P3 + P4 + result_line("5/6")),  # no line end: still complete
        ]
        for stdin, shown in cases:
            with self.subTest(stdin=stdin):
                completed = run(stdin)
                self.assertEqual(completed.stdout, shown)
                if shown.endswith(LINE_END):
                    self.assertEqual(completed.returncode, 0)
                else:
                    self.assert_failed_with_one_line(completed)

    def test_input_from_a_file_that_ends_early(self):
        # A file's end is the end at once: no waiting for more, as there may be on a pipe.
        cases = [
            (None, P1),  # /dev/null
            (b"1 2 1", P1 + P2 + P3 + P4),
        ]
        for contents, shown in cases:
            with self.subTest(contents=contents):
                if contents is None:
                    with open(os.devnull, "rb") as empty:
                        completed = run(None, stdin=empty)
                else:
                    with tempfile.TemporaryFile() as numbers:
                        numbers.write(contents)
                        numbers.seek(0)
                        completed = run(None, stdin=numbers)
                self.assertEqual(completed.stdout, shown)
                self.assert_failed_with_one_line(completed)
                self.assertIn(b"l'input termina prima", completed.stderr)

    def test_common_denominator_beyond_32_bits(self):
        completed = run(b"1 2147483646 1 2147483647\n")
        self.assertEqual(completed.stdout, P1 + P2 + P3 + P4)
        self.assert_failed_with_one_line(completed)
        self.assertIn(b"2147483647", completed.stderr)

    @unittest.skipIf(ON_WINDOWS, "a Unix directory as standard input")
    @unittest.skipIf(ON_WEB, NO_FAILING_FILES)
    def test_input_that_cannot_be_read(self):
        # Standard input is a directory: every read fails (EISDIR). That is no end of the input.
        directory = os.open(os.curdir, os.O_RDONLY | os.O_DIRECTORY)
        try:
            completed = run(None, stdin=directory)
        finally:
            os.close(directory)
        self.assertEqual(completed.stdout, P1)
        self.assert_failed_with_one_line(completed)
        self.assertIn(b"impossibile leggere", completed.stderr)
        self.assertIn(os.strerror(errno.EISDIR).encode(), completed.stderr)

    def assert_write_failed(self, completed, reason: int):
        """Failed with the line that says standard output could not be written, and why: the
        words for `reason`, which the C runtime on Windows says as Linux does."""
        self.assert_failed_with_one_line(completed)
        self.assertEqual(completed.stderr,
                         b"Errore: impossibile scrivere sullo standard output ("
                         + os.strerror(reason).encode() + b")." + LINE_END)

    @unittest.skipIf(ON_WEB, NO_FAILING_FILES)
    def test_full_disk(self):
        with open("/dev/full", "wb") as full:
            completed = run(b"1 2 1 3\n", stdout=full)
        self.assert_write_failed(completed, errno.ENOSPC)

    @unittest.skipIf(ON_WEB, NO_FAILING_FILES)
    def test_reader_gone(self):
        read_end, write_end = os.pipe()
        os.close(read_end)
        try:
            completed = run(b"1 2 1 3\n", stdout=write_end)
        finally:
            os.close(write_end)
        self.assert_write_failed(completed, errno.EPIPE)

    @unittest.skipIf(ON_WEB, NO_FAILING_FILES)
    def test_a_prompt_that_cannot_be_written_ends_the_asking(self):
        # Nobody reads the prompts, so nobody will type an answer: the program must not wait for
        # one. Its standard input stays open and empty, as a terminal's would.
        read_end, write_end = os.pipe()
        os.close(read_end)
        with started(stdin=subprocess.PIPE, stdout=write_end, stderr=subprocess.PIPE,
                     start_new_session=True) as process:
            os.close(write_end)
            status = process.wait(timeout=10)
            errors = process.stderr.read()
        self.assertEqual(status, 1)
        self.assertEqual(len(errors.splitlines()), 1, errors)
        self.assertTrue(errors.startswith(b"Errore: "), errors)

    @unittest.skipIf(ON_WINDOWS, "a Unix resource limit")
    @unittest.skipIf(ON_WEB, NO_FAILING_FILES)
    def test_file_size_limit(self):
        # ulimit -f 0: the write fails with EFBIG, after SIGXFSZ, which must not end the program.
        def no_file_growth():
            resource.setrlimit(resource.RLIMIT_FSIZE, (0, 0))
            resource.setrlimit(resource.RLIMIT_CORE, (0, 0))

        with tempfile.TemporaryFile() as output:
            completed = run(b"1 2 1 3\n", stdout=output, preexec_fn=no_file_growth)
        self.assert_write_failed(completed, errno.EFBIG)

    @unittest.skipIf(ON_WINDOWS or RUNNER or SANITIZED,
                     "a Linux limit on the program's own memory, natively and without the "
                     "sanitizers' runtime")
    def test_a_failed_read_is_reported_under_any_memory_limit(self):
        # The failure lines are written without asking for memory that may not be there: under
        # an address-space limit (ulimit -v) stepped down a page at a time until the program can
        # no longer start, it writes its line every time, and never aborts on the way. Where the
        # program cannot start moves with every build, so it is found first, by bisection.
        expected = (b"Errore: impossibile leggere lo standard input ("
                    + os.strerror(errno.EISDIR).encode() + b").\n")

        def run_with_input_a_directory(limit_kib: int):
            """The completed run, or None where the program could not start at all."""
            def limited():
                limit = limit_kib * 1024
                resource.setrlimit(resource.RLIMIT_AS, (limit, limit))

            directory = os.open(os.curdir, os.O_RDONLY | os.O_DIRECTORY)
            try:
                completed = run(None, stdin=directory, preexec_fn=limited)
            except (OSError, subprocess.SubprocessError):
                return None  # not even executed
            finally:
                os.close(directory)
            # The dynamic loader's own complaint, before the program has run: 127.
            if completed.returncode == 127 and completed.stdout == b"":
                return None
            self.assertEqual((completed.returncode, completed.stdout, completed.stderr),
                             (1, P1, expected), f"ulimit -v {limit_kib}")
            return completed

        starts, cannot_start = 256 * 1024, 64  # KiB
        self.assertIsNotNone(run_with_input_a_directory(starts))
        while starts - cannot_start > 4:
            middle = (starts + cannot_start) // 2
            if run_with_input_a_directory(middle) is None:
                cannot_start = middle
            else:
                starts = middle
        for limit_kib in range(starts + 1024, cannot_start - 64, -4):
            with self.subTest(ulimit_v=limit_kib):
                run_with_input_a_directory(limit_kib)


@unittest.skipIf(ON_WINDOWS or ON_WEB or RUNNER or SANITIZED,
                 "a Linux resource limit set on the program's own process, natively, without the "
                 "sanitizers' runtime (UBSan needs descriptors of its own to look at memory, and "
                 "without one reports any object as invalid)")
class WaitingThatFails(unittest.TestCase):
    """Waiting for a file that cannot be read or written yet can itself fail: poll(2) refuses to
    watch even one descriptor once the open-file limit is 0. That is a failed read or write, said
    once, never a wait that spins."""

    def wait_until_polling(self, process):
        deadline = time.monotonic() + TIMEOUT_SECONDS
        while True:
            self.assertIsNone(process.poll(), "ended without waiting")
            self.assertLess(time.monotonic(), deadline, "never waited in poll")
            with open(f"/proc/{process.pid}/wchan") as wchan:
                if "poll" in wchan.read():
                    return
            time.sleep(0.01)

    def assert_failure_said_when_limit_lowered_while_waiting(self, stdin, stdout, pipe_ends,
                                                              message: bytes):
        """Runs the program on `stdin` and `stdout`, lowers its open-file limit to 0 while it
        waits in poll, and checks that it fails with `message` and poll's reason. Closes
        `pipe_ends` afterwards."""
        try:
            with started(stdin=stdin, stdout=stdout, stderr=subprocess.PIPE,
                         start_new_session=True) as process:
                self.wait_until_polling(process)
                # The limit counts when poll is next called: stopped and continued, the process
                # has its poll started again by the kernel.
                resource.prlimit(process.pid, resource.RLIMIT_NOFILE, (0, 0))
                process.send_signal(signal.SIGSTOP)
                process.send_signal(signal.SIGCONT)
                status = process.wait(timeout=TIMEOUT_SECONDS)
                errors = process.stderr.read()
        finally:
            for end in pipe_ends:
                os.close(end)
        self.assertEqual(status, 1)
        self.assertEqual(errors.splitlines()[0],
                         message + b" (" + os.strerror(errno.EINVAL).encode() + b").")

    def test_waiting_for_input(self):
        # An empty non-blocking pipe, whose writer stays.
        read_end, write_end = os.pipe()
        make_non_blocking(read_end)
        self.assert_failure_said_when_limit_lowered_while_waiting(
            read_end, subprocess.DEVNULL, (read_end, write_end),
            b"Errore: impossibile leggere lo standard input")

    def test_waiting_for_room_to_write(self):
        # A full non-blocking pipe, whose reader reads nothing.
        read_end, write_end, _ = full_non_blocking_pipe()
        self.assert_failure_said_when_limit_lowered_while_waiting(
            subprocess.DEVNULL, write_end, (read_end, write_end),
            b"Errore: impossibile scrivere sullo standard output")


@unittest.skipIf(ON_WINDOWS, "Unix descriptors")
class UnusualStandardInput(unittest.TestCase):
    """Standard input that is no plain blocking stream, or whose bytes come a few at a time, still
    gives its numbers."""

    def run_with_input_in_pieces(self, pieces, non_blocking=False):
        read_end, write_end = os.pipe()
        if non_blocking:
            make_non_blocking(read_end)
        with started(stdin=read_end, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                     start_new_session=True) as process:
            os.close(read_end)
            try:
                for piece in pieces:
                    time.sleep(0.2)
                    os.write(write_end, piece)
            except BrokenPipeError:
                pass  # it gave up before the numbers came, which the assertions below report
            finally:
                os.close(write_end)
            output, errors = process.communicate(timeout=TIMEOUT_SECONDS)
        self.assertEqual(output, P1 + P2 + P3 + P4 + result_line("5/6"))
        self.assertEqual(errors, b"")
        self.assertEqual(process.returncode, 0)

    def test_non_blocking_pipe_whose_numbers_come_later(self):
        self.run_with_input_in_pieces([b"1 2 ", b"1 3\n"], non_blocking=True)

    def test_byte_order_mark_in_pieces(self):
        self.run_with_input_in_pieces([BYTE_ORDER_MARK[:1], BYTE_ORDER_MARK[1:], b"1 2 1 3\n"])


@unittest.skipIf(ON_WINDOWS, "Unix descriptors")
@unittest.skipIf(ON_WEB, "a web page's console takes every byte at once")
class UnusualStandardOutput(unittest.TestCase):
    """Standard output that cannot take bytes for a moment is waited for, not given up on."""

    def test_non_blocking_pipe_that_is_full_for_a_moment(self):
        # Full, and the reader is alive and drains it a moment later.
        read_end, write_end, filler = full_non_blocking_pipe()
        with started(stdin=subprocess.PIPE, stdout=write_end, stderr=subprocess.PIPE,
                     start_new_session=True) as process:
            os.close(write_end)
            feed(process.stdin, b"1 2 1 3\n")
            time.sleep(0.3)  # the reader is slow: the program meets a full pipe
            with open(read_end, "rb", buffering=0) as reader:
                shown, = read_until([reader], TIMEOUT_SECONDS)  # to the end
            status = process.wait(timeout=TIMEOUT_SECONDS)
            errors = process.stderr.read()
        self.assertEqual(errors, b"")
        self.assertEqual(shown, filler + P1 + P2 + P3 + P4 + result_line("5/6"))
        self.assertEqual(status, 0)


@unittest.skipUnless(ON_WINDOWS, "Windows pipes")
@unittest.skipUnless(console_parent_command("full-pipe"),
                     "the tests' console parent, which makes the pipes, was not built with the "
                     "program")
class NonBlockingPipesOnWindows(unittest.TestCase):
    """A pipe left non-blocking (PIPE_NOWAIT) by whoever made it, as standard output: made, and
    read, by the tests' console parent (tests/dialogue/console/console_parent_win32.cpp)."""

    def run_with_pipe(self, action: str) -> subprocess.CompletedProcess:
        return subprocess.run(console_parent_command(action), stdin=subprocess.DEVNULL,
                              capture_output=True, start_new_session=True,
                              timeout=TIMEOUT_SECONDS, check=False)

    def test_a_full_pipe_gets_every_byte_once_read(self):
        # Full when the program starts, and smaller than any of its lines; read a moment later.
        completed = self.run_with_pipe("full-pipe")
        self.assertEqual(completed.stderr, b"")
        self.assertEqual(completed.stdout, P1 + P2 + P3 + P4 + result_line("5/6"))
        self.assertEqual(completed.returncode, 0)

    def test_a_reader_gone(self):
        completed = self.run_with_pipe("reader-gone")
        self.assertEqual(completed.stderr,
                         b"Errore: impossibile scrivere sullo standard output ("
                         + os.strerror(errno.EPIPE).encode() + b")." + LINE_END)
        self.assertEqual(completed.returncode, 1)


class HostileInput(unittest.TestCase):
    """Input no user would type on purpose: each run ends in bounded time and memory, with a
    correct result or an explanation on standard error, never a hang or a crash."""

    MEGABYTE = 1 << 20
    # Far above what the program needs, far below what holding copies of the input would take;
    # the figure is the peak of any child so far, which includes the test's own fork.
    MEMORY_LIMIT_KIB = 256 * 1024

    CASES = [
        # input, standard output (None: only its start is checked), status, complaint lines
        (b"", P1, 1, [b"Errore"]),
        (b" \t\r\n\v\f" * 100000, P1, 1, [b"Errore"]),
        (b"\x00", P1 + P1, 1, [b"Valore", b"Errore"]),
        (b"\x00\x00\n1\x00\n2 1 3\n", P1 + P1 + P2 + P2 + P3 + P4 + result_line("5/6"), 0,
         [b"Valore", b"Valore"]),
        (b"\x80\xff\xe8 1 2 1 3\n", P1 + P1, 1, [b"Valore", b"Errore"]),
        # Fifteen sevens at a time, each clamped: 2147483647/2147483647 twice.
        (b"7" * MEGABYTE, P1 + P2 + P3 + P4 + result_line("4294967294/2147483647"), 0, []),
        # Fifteen zeros at a time: a zero numerator, then zero denominators refused until the
        # input runs out.
        (b"0" * MEGABYTE, None, 1, [b"Errore"]),
        (b"a" * MEGABYTE, P1 + P1, 1, [b"Valore", b"Errore"]),
        (b"+-" * (MEGABYTE // 2), P1 + P1, 1, [b"Valore", b"Errore"]),
        (b"-" * MEGABYTE + b"\n1 2 1 3\n", P1 + P1 + P2 + P3 + P4 + result_line("5/6"), 0,
         [b"Valore"]),
        # Input that ends in the middle of a number.
        (b"1 2 1 0x", P1 + P2 + P3 + P4 + P4, 1, [b"Valore", b"Errore"]),
        (b"1 2 1 -", P1 + P2 + P3 + P4 + P4, 1, [b"Valore", b"Errore"]),
        (b"1 2 1 00", P1 + P2 + P3 + P4 + P4, 1, [b"Errore"]),
    ]

    def test_hostile_input(self):
        for stdin, shown, status, complaints in self.CASES:
            with self.subTest(stdin=stdin[:16], length=len(stdin)):
                completed = run(stdin)
                if shown is None:
                    self.assertTrue(completed.stdout.startswith(P1 + P2 + P2))
                    self.assertNotIn(RESULT, completed.stdout)
                else:
                    self.assertEqual(completed.stdout, shown)
                self.assertEqual(completed.returncode, status)
                self.assertEqual(
                    [line.split(b":")[0].split(b" ")[0] for line in error_lines(completed)],
                    complaints,
                )
        peak_kib = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
        self.assertLess(peak_kib, self.MEMORY_LIMIT_KIB)


@unittest.skipUnless(ON_WEB, "the outcome goes to the web page's console alone")
class OutcomeForThePage(unittest.TestCase):
    """What the program hands the page after its result, each field by its name, as the page's
    working reads it: the four numbers as read, the numbers its search tested, and the sum's
    figures, in decimal, exact beyond 2^53."""

    CASES = [
        # input, the outcome's fields (None: no outcome handed over)
        (b"1 4 1 6\n", {"firstNumerator": "1", "firstDenominator": "4", "secondNumerator": "1",
                        "secondDenominator": "6", "candidatesTested": "7",
                        "sum": {"commonDenominator": "12", "firstScaledNumerator": "3",
                                "secondScaledNumerator": "2", "sumNumerator": "5"}}),
        # Octal and hexadecimal as their values; a refused denominator is not the one read.
        (b"-010 0 0x3 5 -0x2 2\n", {"firstNumerator": "-8", "firstDenominator": "3",
                                  "secondNumerator": "5", "secondDenominator": "2",
                                  "candidatesTested": "4",
                                  "sum": {"commonDenominator": "6", "firstScaledNumerator": "-16",
                                          "secondScaledNumerator": "15", "sumNumerator": "-1"}}),
        (b"3 7 -2 7\n", {"firstNumerator": "3", "firstDenominator": "7", "secondNumerator": "-2",
                         "secondDenominator": "7", "candidatesTested": "0",
                         "sum": {"commonDenominator": "7", "firstScaledNumerator": "3",
                                 "secondScaledNumerator": "-2", "sumNumerator": "1"}}),
        (b"-2147483648 1 -2147483648 2147483647\n",
         {"firstNumerator": "-2147483648", "firstDenominator": "1",
          "secondNumerator": "-2147483648", "secondDenominator": "2147483647",
          "candidatesTested": "1",
          "sum": {"commonDenominator": "2147483647",
                  "firstScaledNumerator": "-4611686016279904256",
                  "secondScaledNumerator": "-2147483648",
                  "sumNumerator": "-4611686018427387904"}}),
        # No common denominator within 32 bits: the count, and no sum.
        (b"1 2147483646 1 2147483647\n",
         {"firstNumerator": "1", "firstDenominator": "2147483646", "secondNumerator": "1",
          "secondDenominator": "2147483647", "candidatesTested": "1", "sum": None}),
        # The input ended before four numbers: nothing to tell.
        (b"1 2 1\n", None),
    ]

    def test_outcome_fields_by_name(self):
        for stdin, expected in self.CASES:
            with self.subTest(stdin=stdin), tempfile.TemporaryDirectory() as folder:
                outcome_file = pathlib.Path(folder, "outcome.json")
                run(stdin, env={"SOMMA_FRAZIONI_OUTCOME": str(outcome_file)})
                outcome = (json.loads(outcome_file.read_text())
                           if outcome_file.exists() else None)
                self.assertEqual(outcome, expected)


if __name__ == "__main__":
    unittest.main(verbosity=2)
