#!/usr/bin/env python3
"""Tests of the closing key wait on a terminal.

The program runs with its numbers on standard input (a file or a pipe) and, as its controlling
terminal, a pseudo-terminal that the test itself holds: the test types the keys on the master
side, reads there whatever would be echoed, and checks the terminal's mode through the slave.

The program comes from SOMMA_FRAZIONI (set by CTest). SOMMA_FRAZIONI_RUNNER, if set, is a command
to run it with (an emulator that runs it in its own process, such as qemu-user).
SOMMA_FRAZIONI_SANITIZED says that it was built with the sanitizers.
"""

import contextlib
import ctypes
import errno
import itertools
import json
import os
import pathlib
import resource
import signal
import subprocess
import sys
import tempfile
import termios
import time
import unittest
import pty

# The shared test support, in tests/support; nothing of it is left behind in the tree.
sys.dont_write_bytecode = True
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2]))
from support.program import feed, program_command, read_until, started  # noqa: E402
from support.terminal import echoed_on, is_raw, make_controlling, unread_bytes  # noqa: E402

RESULT_LINE = b"La somma delle frazioni inserite \xe8: 5/6\n"
DEADLINE_SECONDS = 10
# How long a program that should be waiting is watched for not ending.
STILL_WAITING_SECONDS = 0.5
# How long the program waits for the rest of a key after its first byte, and how long the test
# leaves between the two: well within it.
REST_OF_KEY_SECONDS = 0.1
REST_OF_KEY_GAP_SECONDS = 0.03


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
        self.running = contextlib.ExitStack()  # the program, once started

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.running.close()
        if self.master is not None:
            os.close(self.master)
        os.close(self.slave)

    def hang_up(self):
        """Closes the master side, as a terminal window closes: the terminal hangs up."""
        os.close(self.master)
        self.master = None

    def start(self, stdin=subprocess.PIPE, ignored_signal=None, file_limit=None,
              blocked_signals=(), pending_signals=()):
        """Starts the program; `blocked_signals` are blocked across exec, and `pending_signals`
        (among them) sent to it before it starts, so that they are pending from its start.
        `stdin` None: standard input closed, as `<&-` leaves it."""
        slave = self.slave

        def take_terminal():
            # Runs in the child after setsid(): the pty becomes its controlling terminal. No core
            # files from the signals that dump core by default.
            make_controlling(slave)
            resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
            if ignored_signal is not None:
                signal.signal(ignored_signal, signal.SIG_IGN)
            if file_limit is not None:
                resource.setrlimit(resource.RLIMIT_NOFILE, (file_limit, file_limit))
            signal.pthread_sigmask(signal.SIG_BLOCK, blocked_signals)
            for pending in pending_signals:
                os.kill(os.getpid(), pending)
            if stdin is None:
                os.close(0)

        self.process = self.running.enter_context(started(
            stdin=subprocess.DEVNULL if stdin is None else stdin,
            stdout=subprocess.PIPE,
            stderr=subprocess.PIPE,
            start_new_session=True,
            preexec_fn=take_terminal,
        ))
        if stdin == subprocess.PIPE:
            feed(self.process.stdin, b"1 2 1 3\n")

    def terminal_is_raw(self):
        return is_raw(self.slave)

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
        return echoed_on(self.master)

    def unread_keys(self) -> int:
        return unread_bytes(self.slave)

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

    def test_standard_input_closed_the_key_is_still_awaited(self):
        # Started with `<&-`: the terminal the wait opens takes descriptor 0, and is still the
        # keyboard to wait on, after the line that says standard input cannot be read.
        with TerminalSession(self) as session:
            session.start(stdin=None)
            session.wait_until_waiting_for_key()
            session.type(b"k")
            status, output, errors = session.finish()
            self.assertEqual(status, 1)
            self.assertTrue(output.startswith(b"Inserisci il primo numeratore: "))
            self.assertTrue(errors.startswith(b"Errore: impossibile leggere lo standard input"),
                            errors)
            self.assertEqual(session.unread_keys(), 0)
            self.assertEqual(session.echoed(), b"")
            session.assert_terminal_as_before()

    def test_numbers_typed_on_a_terminal_that_answers_reads_at_once(self):
        # stty -icanon min 0 time 0: a read of the terminal returns at once, with nothing when
        # nothing has been typed yet, which is no end of the input.
        with TerminalSession(self) as session:
            mode = termios.tcgetattr(session.slave)
            mode[3] &= ~termios.ICANON
            mode[6][termios.VMIN] = 0
            mode[6][termios.VTIME] = 0
            termios.tcsetattr(session.slave, termios.TCSANOW, mode)
            session.mode_before = mode
            session.start(stdin=session.slave)
            time.sleep(STILL_WAITING_SECONDS)
            session.type(b"1 2 1 3\n")
            shown, = read_until([session.process.stdout], DEADLINE_SECONDS,
                                until=lambda output: output.endswith(RESULT_LINE))
            self.assertTrue(shown.endswith(RESULT_LINE), shown)
            time.sleep(STILL_WAITING_SECONDS)
            self.assertIsNone(session.process.poll(), "ended before a key was pressed")
            session.type(b"k")
            status, _, errors = session.finish()
            self.assertEqual(status, 0)
            self.assertEqual(errors, b"")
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
            "pound sign, the smallest 2-byte lead byte": "\u00a3".encode(),
            "largest 2-byte utf-8 character, U+07FF": "\u07ff".encode(),
            "smallest 3-byte utf-8 character, U+0800": "\u0800".encode(),
            "euro sign": "\u20ac".encode(),
            "replacement character, U+FFFD": "\ufffd".encode(),
            "emoji": "\U0001f600".encode(),
            "largest utf-8 character, U+10FFFF": "\U0010ffff".encode(),
            "alt+accented letter": b"\x1b" + "\u00e8".encode(),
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

    def test_two_keys_typed_at_once_end_the_wait_after_the_first(self):
        # The second key is the shell's: it must still be there when the program has ended.
        pairs = {
            "two letters": (b"k", b"j"),
            "euro sign, then a letter": ("\u20ac".encode(), b"k"),
            "up arrow, then a letter": (b"\x1b[A", b"k"),
            "f5, then a letter": (b"\x1b[15~", b"k"),
            "linux console f5, then a letter": (b"\x1b[[E", b"k"),
            "the shortest csi sequence, then a letter": (b"\x1b[@", b"k"),
        }
        for name, (first, second) in pairs.items():
            with self.subTest(keys=name), TerminalSession(self) as session:
                session.start()
                session.wait_until_waiting_for_key()
                session.type(first + second)
                status, _, _ = session.finish()
                self.assertEqual(status, 0)
                self.assertEqual(session.unread_keys(), len(second))
                session.assert_terminal_as_before()

    def test_a_key_whose_bytes_arrive_apart_is_one_key(self):
        # A slow link: the escape byte of an arrow key, then the rest of it a moment later; and
        # Escape alone, whose rest never comes. Both with a signal descriptor to wake the wait,
        # and with none to spare (ulimit -n 4), where the wait looks at the signals between
        # short sleeps while it waits for the rest.
        limits = {"a signal descriptor": None}
        if not os.environ.get("SOMMA_FRAZIONI_SANITIZED"):
            limits["no descriptor to spare"] = 4  # see test_waits_with_no_descriptor_to_spare
        keys = {"up arrow": (b"\x1b", b"[A"), "escape alone": (b"\x1b", b"")}
        for (limit_name, file_limit), (key_name, (first, rest)) in itertools.product(
                limits.items(), keys.items()):
            with self.subTest(limit=limit_name, key=key_name), TerminalSession(self) as session:
                session.start(file_limit=file_limit)
                session.wait_until_waiting_for_key()
                typed = time.monotonic()
                session.type(first)
                if rest:
                    time.sleep(REST_OF_KEY_GAP_SECONDS)
                    session.type(rest)
                    late = time.monotonic() - typed >= REST_OF_KEY_SECONDS
                    if late:
                        # The rest came after the window had shut, so that Escape was a key of
                        # its own, and the rest is the shell's: the machine was too busy for
                        # this test to tell anything.
                        self.skipTest("the rest of the key came too late to be part of it")
                status, output, errors = session.finish()
                self.assertEqual(status, 0)
                self.assertTrue(output.endswith(RESULT_LINE))
                self.assertEqual(errors, b"")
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
        # Every signal whose default action ends the process: the terminal is restored, then the
        # process dies of that same signal (SIGQUIT still with its core dump, none written here).
        ending = {name: getattr(signal, name) for name in (
            "SIGTERM", "SIGHUP", "SIGINT", "SIGQUIT", "SIGUSR1", "SIGALRM", "SIGPWR")}
        if not os.environ.get("SOMMA_FRAZIONI_RUNNER"):
            # qemu-user keeps the host's SIGRTMIN for itself (it gives the program's real-time
            # signals other host numbers): sent to the emulator, it never reaches the program.
            ending["SIGRTMIN"] = signal.SIGRTMIN
        ending["SIGRTMIN+3"] = signal.SIGRTMIN + 3
        ending["SIGRTMAX"] = signal.SIGRTMAX
        for name, signal_number in ending.items():
            with self.subTest(signal=name), TerminalSession(self) as session:
                session.start()
                session.wait_until_waiting_for_key()
                session.process.send_signal(signal_number)
                status, _, _ = session.finish()
                self.assertEqual(status, -signal_number)
                session.assert_terminal_as_before()

    def test_continued_while_not_stopped_it_goes_on_waiting(self):
        with TerminalSession(self) as session:
            session.start()
            session.wait_until_waiting_for_key()
            session.process.send_signal(signal.SIGCONT)
            session.wait_until_waiting_for_key()
            session.type(b"k")
            status, _, _ = session.finish()
            self.assertEqual(status, 0)
            self.assertEqual(session.echoed(), b"")
            session.assert_terminal_as_before()

    @unittest.skipIf(os.environ.get("SOMMA_FRAZIONI_SANITIZED"),
                     "the sanitizers' runtime needs descriptors of its own (UBSan makes a pipe to "
                     "look at memory, and without one reports any object as invalid)")
    def test_waits_with_no_descriptor_to_spare(self):
        # ulimit -n 4: standard input, output and error, and the terminal, and nothing more. The
        # wait still takes one key, and still restores the terminal before a signal ends it.
        for ending in ("a key", "SIGTERM"):
            with self.subTest(ending=ending), TerminalSession(self) as session:
                session.start(file_limit=4)
                session.wait_until_waiting_for_key()
                if ending == "a key":
                    session.type(b"k")
                else:
                    session.process.send_signal(signal.SIGTERM)
                status, output, errors = session.finish()
                self.assertEqual(status, 0 if ending == "a key" else -signal.SIGTERM)
                self.assertTrue(output.endswith(RESULT_LINE))
                self.assertEqual(errors, b"")
                self.assertEqual(session.echoed(), b"")
                session.assert_terminal_as_before()

    def test_a_signal_ignored_at_start_stays_ignored(self):
        # As under nohup: the program was started ignoring SIGHUP, so it does not die of it.
        with TerminalSession(self) as session:
            session.start(ignored_signal=signal.SIGHUP)
            session.wait_until_waiting_for_key()
            session.process.send_signal(signal.SIGHUP)
            session.wait_until_waiting_for_key()
            session.type(b"k")
            status, output, _ = session.finish()
            self.assertEqual(status, 0)
            self.assertTrue(output.endswith(RESULT_LINE))
            session.assert_terminal_as_before()


    def test_a_terminal_that_hangs_up_during_the_wait_is_no_key_press(self):
        # Under nohup, which keeps the program alive when its terminal goes: the wait ends, and
        # says why, instead of passing for a key.
        with TerminalSession(self) as session:
            session.start(ignored_signal=signal.SIGHUP)
            session.wait_until_waiting_for_key()
            session.hang_up()
            status, output, errors = session.finish()
            self.assertEqual(status, 0)
            self.assertTrue(output.endswith(RESULT_LINE))
            self.assertEqual(errors, b"Attenzione: impossibile attendere la pressione di un tasto "
                             b"sul terminale (" + os.strerror(errno.EIO).encode() + b").\n")

    def test_signals_blocked_at_start_stay_blocked(self):
        # A parent that blocks signals across exec means them to stay pending: neither one that
        # was pending from the start nor one sent during the wait ends the program.
        with TerminalSession(self) as session:
            session.start(blocked_signals=(signal.SIGINT, signal.SIGTERM),
                          pending_signals=(signal.SIGINT,))
            session.wait_until_waiting_for_key()
            session.process.send_signal(signal.SIGTERM)
            session.wait_until_waiting_for_key()
            session.type(b"k")
            status, output, errors = session.finish()
            self.assertEqual(status, 0)
            self.assertTrue(output.endswith(RESULT_LINE))
            self.assertEqual(errors, b"")
            session.assert_terminal_as_before()


class JobControl(unittest.TestCase):
    """The key wait under a job-control shell: the program is a job in its own process group, the
    terminal's foreground group or a background one, and is stopped and continued from outside.

    The shell is a child of the test: a session leader with the pseudo-terminal as its controlling
    terminal, which starts the program, makes it the foreground group with tcsetpgrp, waits for it
    with WUNTRACED and moves the terminal between itself and the job as bash does for fg and bg.
    It reports what it saw, and the test checks that. Every wait has a deadline, the shell's whole
    scenario too: a program that hangs fails the test instead of holding it up.

    The test process is a child subreaper, so that a job left behind by its parent (the shell that
    exits, or the process that made the job's group and went) becomes the test's own child, whose
    exit status it can still read.
    """

    maxDiff = None
    SCENARIO_DEADLINE_SECONDS = 60

    @classmethod
    def setUpClass(cls):
        cls.set_child_subreaper(True)

    @classmethod
    def tearDownClass(cls):
        cls.set_child_subreaper(False)

    @staticmethod
    def set_child_subreaper(on: bool):
        libc = ctypes.CDLL(None, use_errno=True)
        pr_set_child_subreaper = 36
        if libc.prctl(pr_set_child_subreaper, int(on), 0, 0, 0) != 0:
            raise OSError(ctypes.get_errno(), "prctl(PR_SET_CHILD_SUBREAPER)")

    def setUp(self):
        self.jobs = []  # in the shell: the process groups of the jobs it started

    def run_shell(self, scenario, shell_alone_holds_master=False) -> dict:
        """Runs `scenario(master, slave)` in a new shell and returns its report. A job the scenario
        names under "left to the test" (a label and a pid) is reaped here, once the shell has
        ended, and its exit status reported under that label. With `shell_alone_holds_master`,
        the scenario can hang the terminal up by closing the master side."""
        master, slave = pty.openpty()
        mode_at_start = termios.tcgetattr(slave)
        report_read, report_write = os.pipe()
        shell = os.fork()
        if shell != 0:
            if shell_alone_holds_master:
                os.close(master)
        else:
            os.close(report_read)
            try:
                os.setsid()
                make_controlling(slave)
                # A shell changes the terminal's foreground group while it is not in it itself.
                signal.signal(signal.SIGTTOU, signal.SIG_IGN)
                signal.signal(signal.SIGALRM, self.scenario_too_long)
                signal.alarm(self.SCENARIO_DEADLINE_SECONDS)
                report = scenario(master, slave)
            except BaseException as error:  # reported to the test, which fails on it
                report = {"error": repr(error)}
            finally:
                signal.alarm(0)
                # Nothing of a job outlives the test, whatever state it was left in.
                for job in self.jobs:
                    try:
                        os.killpg(job, signal.SIGKILL)
                    except ProcessLookupError:
                        pass
            os.write(report_write, json.dumps(report).encode())
            os._exit(0)
        os.close(report_write)
        try:
            report = json.loads(self.read_report(report_read, shell) or b"{}")
            for label, pid in report.pop("left to the test", {}).items():
                status = self.wait_for(pid)
                if status is None:
                    os.kill(pid, signal.SIGKILL)
                    os.waitpid(pid, 0)
                report[label] = None if status is None else os.waitstatus_to_exitcode(status)
            try:
                report["terminal as at the start"] = termios.tcgetattr(slave) == mode_at_start
            except termios.error:
                report["terminal as at the start"] = "hung up"
        finally:
            os.close(report_read)
            if not shell_alone_holds_master:
                os.close(master)
            os.close(slave)
        self.assertNotIn("error", report, report.get("error"))
        return report

    @staticmethod
    def scenario_too_long(*_):
        raise TimeoutError("the scenario did not end in time")

    def read_report(self, report_read, shell) -> bytes:
        """The shell's report, once it has written it whole and ended (it is reaped here); a
        shell that outlives its deadline is killed, and the test fails."""
        report, = read_until([report_read], self.SCENARIO_DEADLINE_SECONDS + DEADLINE_SECONDS)
        if self.wait_for(shell, seconds=DEADLINE_SECONDS) is None:
            os.kill(shell, signal.SIGKILL)
            os.waitpid(shell, 0)
            self.fail("the shell never reported")
        return report

    @staticmethod
    def numbers_to_read():
        """The read end of a pipe that holds the four numbers, its write end closed."""
        numbers_read, numbers_write = os.pipe()
        os.write(numbers_write, b"1 2 1 3\n")
        os.close(numbers_write)
        return numbers_read

    @staticmethod
    def become(command, numbers, output, blocked_signals=()):
        """In a forked child: runs `command` with `numbers` as its standard input and `output` as
        its standard output and error, SIGTTOU at its default action, `blocked_signals` blocked
        and no core files."""
        os.dup2(numbers, 0)
        os.dup2(output, 1)
        os.dup2(output, 2)
        signal.signal(signal.SIGTTOU, signal.SIG_DFL)
        signal.pthread_sigmask(signal.SIG_BLOCK, blocked_signals)
        resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
        os.execvp(command[0], command)

    def start_job(self, slave, foreground=True, blocked_signals=()):
        """Starts the program as a job, in the foreground or not, with `blocked_signals` blocked;
        returns its pid and the read end of its standard output and error."""
        numbers_read = self.numbers_to_read()
        output_read, output_write = os.pipe()
        go_read, go_write = os.pipe()
        job = os.fork()
        if job == 0:
            os.setpgid(0, 0)
            os.read(go_read, 1)  # until the shell has given the job the terminal
            self.become(program_command(), numbers_read, output_write, blocked_signals)
        self.jobs.append(job)
        os.close(numbers_read)
        os.close(output_write)
        try:
            os.setpgid(job, job)
        except PermissionError:
            pass  # the job did it first
        if foreground:
            os.tcsetpgrp(slave, job)
        os.write(go_write, b"!")
        return job, output_read

    @staticmethod
    def until_raw(slave, job):
        """Whether the terminal goes into raw mode within the deadline, the job still running."""
        deadline = time.monotonic() + DEADLINE_SECONDS
        while not is_raw(slave):
            if time.monotonic() > deadline or os.waitpid(job, os.WNOHANG | os.WUNTRACED)[0]:
                return False
            time.sleep(0.01)
        return True

    @staticmethod
    def wait_for(job, seconds=DEADLINE_SECONDS):
        """The job's next change of state (stopped or ended), or None if none came in time."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            pid, status = os.waitpid(job, os.WNOHANG | os.WUNTRACED)
            if pid:
                return status
            time.sleep(0.01)
        return None

    def wait_stopped(self, job):
        status = self.wait_for(job)
        if status is None or not os.WIFSTOPPED(status):
            return None
        return signal.Signals(os.WSTOPSIG(status)).name

    def wait_ended(self, job):
        """The job's exit status (negative: the signal it died of), or what it did instead."""
        status = self.wait_for(job)
        if status is None:
            return "still running"
        if os.WIFSTOPPED(status):
            return "stopped by " + signal.Signals(os.WSTOPSIG(status)).name
        return os.waitstatus_to_exitcode(status)

    @staticmethod
    def written(output) -> bytes:
        """Everything the job wrote, on standard output and error, to the end."""
        with os.fdopen(output, "rb") as pipe:
            return pipe.read()

    def result_line_written(self, output) -> bool:
        return self.written(output).endswith(RESULT_LINE)

    @staticmethod
    def fg(slave, job):
        os.tcsetpgrp(slave, job)
        os.killpg(job, signal.SIGCONT)

    def test_stopped_and_continued(self):
        def scenario(master, slave):
            mode_before = termios.tcgetattr(slave)
            job, output = self.start_job(slave)
            report = {"raw at first": self.until_raw(slave, job)}

            os.kill(job, signal.SIGTSTP)
            report["stopped by"] = self.wait_stopped(job)
            report["mode while stopped is the one before"] = termios.tcgetattr(slave) == mode_before
            os.tcsetpgrp(slave, os.getpgrp())  # the shell has the terminal back

            # bg: continued without the terminal, it stops again as a background reader does,
            # and leaves the terminal alone.
            os.killpg(job, signal.SIGCONT)
            report["stopped in the background by"] = self.wait_stopped(job)
            report["mode after bg is the one before"] = termios.tcgetattr(slave) == mode_before

            # The user changes the terminal's mode meanwhile (stty -echoctl): the program must
            # restore that one in the end, not the one it found first.
            changed = termios.tcgetattr(slave)
            changed[3] &= ~termios.ECHOCTL
            termios.tcsetattr(slave, termios.TCSANOW, changed)

            self.fg(slave, job)
            report["raw after fg"] = self.until_raw(slave, job)
            time.sleep(STILL_WAITING_SECONDS)
            report["still waiting after fg"] = os.waitpid(job, os.WNOHANG)[0] == 0

            # Stopped and continued once more, the wait goes on just the same.
            os.kill(job, signal.SIGTSTP)
            report["stopped again by"] = self.wait_stopped(job)
            report["mode while stopped again is the changed one"] = (
                termios.tcgetattr(slave) == changed)
            os.tcsetpgrp(slave, os.getpgrp())
            self.fg(slave, job)
            report["raw after the second fg"] = self.until_raw(slave, job)

            os.write(master, b"k")
            report["exit status"] = self.wait_ended(job)
            report["mode at the end is the changed one"] = termios.tcgetattr(slave) == changed
            report["echoed"] = echoed_on(master).decode("latin-1")
            report["result line written"] = self.result_line_written(output)
            return report

        self.assertEqual(self.run_shell(scenario), {
            "raw at first": True,
            "stopped by": "SIGTSTP",
            "mode while stopped is the one before": True,
            "stopped in the background by": "SIGTTIN",
            "mode after bg is the one before": True,
            "raw after fg": True,
            "still waiting after fg": True,
            "stopped again by": "SIGTSTP",
            "mode while stopped again is the changed one": True,
            "raw after the second fg": True,
            "exit status": 0,
            "mode at the end is the changed one": True,
            "echoed": "",
            "result line written": True,
            "terminal as at the start": False,  # the user's change stays
        })

    def test_a_background_job_at_the_key_wait_dies_of_an_ending_signal(self):
        # As for any program that reads the terminal from the background: stopped there, it
        # dies of an ending signal once continued (the shell's kill sends SIGCONT after TERM or
        # HUP), without ever having taken the terminal.
        for ending in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
            def scenario(master, slave):
                job, output = self.start_job(slave, foreground=False)
                report = {"stopped by": self.wait_stopped(job)}
                os.kill(job, ending)
                os.killpg(job, signal.SIGCONT)
                report["exit status"] = self.wait_ended(job)
                report["result line written"] = self.result_line_written(output)
                return report

            with self.subTest(signal=ending.name):
                self.assertEqual(self.run_shell(scenario), {
                    "stopped by": "SIGTTIN",
                    "exit status": -ending,
                    "result line written": True,
                    "terminal as at the start": True,
                })

    def test_a_terminal_hung_up_before_the_wait_takes_it_ends_the_wait(self):
        # Under nohup, in the background, the job stops at the key wait; then the terminal hangs
        # up, and the shell, which survives that, continues the job. There is no terminal left:
        # the wait ends at once and says why, rather than stopping again for a terminal that
        # can no longer be given to it, or spinning.
        def scenario(master, slave):
            signal.signal(signal.SIGHUP, signal.SIG_IGN)  # the shell's, and the job's (nohup)
            job, output = self.start_job(slave, foreground=False)
            report = {"stopped by": self.wait_stopped(job)}
            os.close(master)
            os.killpg(job, signal.SIGCONT)
            report["exit status"] = self.wait_ended(job)
            if not isinstance(report["exit status"], int):
                os.killpg(job, signal.SIGKILL)  # so that its output ends
            report["last line written"] = self.written(output).splitlines()[-1].decode("latin-1")
            return report

        self.assertEqual(self.run_shell(scenario, shell_alone_holds_master=True), {
            "stopped by": "SIGTTIN",
            "exit status": 0,
            "last line written": "Attenzione: impossibile attendere la pressione di un tasto "
                                 "sul terminale "
                                 f"({os.strerror(errno.EIO)}).",
            "terminal as at the start": "hung up",
        })

    def test_a_background_job_that_blocks_sigttin_is_not_stopped(self):
        # Stopping to wait for the terminal would take the SIGTTIN that the parent blocked: the
        # terminal is out of reach, as for any read from the background with SIGTTIN blocked, and
        # the wait ends at once, the terminal untouched.
        def scenario(master, slave):
            job, output = self.start_job(slave, foreground=False,
                                         blocked_signals=(signal.SIGTTIN,))
            report = {"exit status": self.wait_ended(job)}
            if not isinstance(report["exit status"], int):
                os.killpg(job, signal.SIGKILL)  # so that its output ends
            report["result line written"] = self.result_line_written(output)
            return report

        self.assertEqual(self.run_shell(scenario), {
            "exit status": 0,
            "result line written": True,
            "terminal as at the start": True,
        })

    def test_timeout_ends_a_key_wait_it_put_in_the_background(self):
        # A script in the foreground runs `timeout 2 somma-frazioni`: timeout puts the program in
        # a group of its own, in the background, where the key wait stops it; after two seconds
        # timeout sends it SIGTERM and SIGCONT, and must end with status 124.
        def scenario(master, slave):
            numbers_read = self.numbers_to_read()
            go_read, go_write = os.pipe()
            script = os.fork()
            if script == 0:
                os.setpgid(0, 0)
                os.read(go_read, 1)
                signal.signal(signal.SIGTTOU, signal.SIG_DFL)
                timeout = os.fork()
                if timeout == 0:
                    devnull = os.open(os.devnull, os.O_WRONLY)
                    self.become(["timeout", "2"] + program_command(), numbers_read, devnull)
                os._exit(os.waitstatus_to_exitcode(os.waitpid(timeout, 0)[1]))
            self.jobs.append(script)
            os.close(numbers_read)
            os.setpgid(script, script)
            os.tcsetpgrp(slave, script)
            os.write(go_write, b"!")
            report = {"exit status of timeout": self.wait_ended(script)}
            os.tcsetpgrp(slave, os.getpgrp())
            return report

        self.assertEqual(self.run_shell(scenario), {
            "exit status of timeout": 124,
            "terminal as at the start": True,
        })

    def test_stopped_by_sigstop_then_continued_in_the_background(self):
        # SIGSTOP cannot be caught, so the terminal stays raw while the job is stopped. Continued
        # in the background, under a shell that leaves the terminal's mode alone, the program
        # gives the terminal its mode back before it stops to wait for the foreground.
        def scenario(master, slave):
            mode_before = termios.tcgetattr(slave)
            job, output = self.start_job(slave)
            report = {"raw at first": self.until_raw(slave, job)}
            os.kill(job, signal.SIGSTOP)
            report["stopped by"] = self.wait_stopped(job)
            os.tcsetpgrp(slave, os.getpgrp())
            os.killpg(job, signal.SIGCONT)
            report["stopped in the background by"] = self.wait_stopped(job)
            report["mode after bg is the one before"] = termios.tcgetattr(slave) == mode_before
            self.fg(slave, job)
            report["raw after fg"] = self.until_raw(slave, job)
            os.write(master, b"k")
            report["exit status"] = self.wait_ended(job)
            report["result line written"] = self.result_line_written(output)
            return report

        self.assertEqual(self.run_shell(scenario), {
            "raw at first": True,
            "stopped by": "SIGSTOP",
            "stopped in the background by": "SIGTTIN",
            "mode after bg is the one before": True,
            "raw after fg": True,
            "exit status": 0,
            "result line written": True,
            "terminal as at the start": True,
        })

    def test_in_an_orphaned_background_group_the_wait_ends_at_once(self):
        # The job's group has no parent left in the session (the process that made it is gone),
        # so nothing would ever continue a job stopped there: the kernel does not stop it, and
        # the wait ends at once, with the terminal untouched.
        def scenario(master, slave):
            pid_read, pid_write = os.pipe()
            numbers_read = self.numbers_to_read()
            output_read, output_write = os.pipe()
            go_read, go_write = os.pipe()
            maker = os.fork()
            if maker == 0:
                os.setpgid(0, 0)
                job = os.fork()
                if job == 0:
                    os.read(go_read, 1)  # until its group is orphaned
                    self.become(program_command(), numbers_read, output_write)
                os.write(pid_write, str(job).encode())
                os._exit(0)
            os.close(output_write)
            os.waitpid(maker, 0)
            job = int(os.read(pid_read, 32))
            os.write(go_write, b"!")
            report = {"result line written": self.result_line_written(output_read)}
            report["left to the test"] = {"exit status": job}
            return report

        self.assertEqual(self.run_shell(scenario), {
            "result line written": True,
            "exit status": 0,
            "terminal as at the start": True,
        })

    def test_a_stopped_job_dies_of_the_hangup_when_its_shell_exits(self):
        # The shell exits, leaving the job stopped: the kernel sends its group SIGHUP and SIGCONT.
        def scenario(master, slave):
            job, _ = self.start_job(slave)
            report = {"raw at first": self.until_raw(slave, job)}
            os.kill(job, signal.SIGTSTP)
            report["stopped by"] = self.wait_stopped(job)
            os.tcsetpgrp(slave, os.getpgrp())
            self.jobs.remove(job)  # it outlives the shell, for the test to reap
            report["left to the test"] = {"exit status": job}
            return report

        self.assertEqual(self.run_shell(scenario), {
            "raw at first": True,
            "stopped by": "SIGTSTP",
            "exit status": -signal.SIGHUP,
            "terminal as at the start": True,
        })


if __name__ == "__main__":
    unittest.main(verbosity=2)
