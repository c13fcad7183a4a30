#!/usr/bin/env python3
"""Every failure the system can return to the program, tried: strace's fault injection.

In each situation (the numbers from a pipe, with no terminal; the numbers and the closing key
typed on the controlling terminal; an empty pipe), a first run under strace lists the system
calls that the program makes from the first thing its main does (ignoring SIGPIPE) to its end,
each with its occurrence among all the calls of that name since the process began, which is what
strace's `when=` counts. Then every one of those calls, at each of its occurrences, is made to
fail in each way that the map below says the kernel can fail it on that kind of file: one run
each, under `strace -e inject=CALL:error=ERR:when=N` (or `retval=` for an end of file or a short
write, where strace skips the call and returns the value).

What every run must keep of the program's promises:
- no crash and no hang;
- the terminal as it was before the key wait, or the warning that says it could not be;
- no silent failure: status 0 means every byte written and, on a terminal, the key waited for
  and taken (unless there is no terminal to open: ENXIO, ENOENT); a failure that changes the
  run is said on standard error, in a documented line that names the injected error;
- a call the program retries (EINTR, EAGAIN) changes nothing at all.

The program comes from SOMMA_FRAZIONI, strace from SOMMA_STRACE (both set by CTest).
"""

import concurrent.futures
import dataclasses
import errno
import os
import pathlib
import pty
import re
import subprocess
import sys
import tempfile
import termios
import time
import unittest

# The shared test support, in tests/support; nothing of it is left behind in the tree.
sys.dont_write_bytecode = True
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2]))
from support.program import feed, program_path, read_until, started  # noqa: E402
from support.terminal import is_raw, unread_bytes  # noqa: E402
from support.texts import INPUT_ENDED, KEY_WAIT_FAILED, READ_FAILED, WRITE_FAILED  # noqa: E402

PROGRAM = program_path()  # traced by strace itself: no runner
STRACE = os.environ.get("SOMMA_STRACE", "strace")
DEADLINE_SECONDS = 10
NUMBERS = b"1 2 1 3\n"
ANCHOR = re.compile(r"^rt_sigaction\(SIGPIPE, \{sa_handler=SIG_IGN")
CALL = re.compile(r"^(?P<name>\w+)\((?P<arguments>.*)\)\s+= (?P<result>\S+)")

# The documented lines on standard error (the manual page's DIAGNOSTICS), by their start.
DOCUMENTED = (INPUT_ENDED, READ_FAILED, WRITE_FAILED, KEY_WAIT_FAILED)
WARNING = KEY_WAIT_FAILED

# What is retried, and must change nothing: an interruption, and no data or room yet (which some
# systems also give where poll cannot get memory for a moment).
RETRIED = ("EINTR", "EAGAIN")
# The call that waits for data or room once a read or a write has found none (EAGAIN): a call
# that only such a fault brings about, and so is faulted after it.
WAIT_AFTER_EAGAIN = "poll"


@dataclasses.dataclass(frozen=True)
class Call:
    """One system call of a traced run."""
    name: str
    occurrence: int  # among all the calls of that name since the process began, from 1
    fd: int | None  # the descriptor it works on, where it takes one
    detail: str  # what tells calls of one name apart: the ioctl's request, the opened path
    size: int = 0  # for a write: how many bytes it was given
    offset: int = 0  # for a write: where in its stream those bytes start


@dataclasses.dataclass(frozen=True)
class Fault:
    call: Call
    error: str | None = None  # an errno's name
    value: int | None = None  # or a value returned in place of the call
    # A fault injected first, which brings `call` about (the wait for room after an EAGAIN): a
    # call of another name, since strace takes one injection a name.
    first: "Fault | None" = None

    def injections(self):
        how = f"error={self.error}" if self.error else f"retval={self.value}"
        own = [f"{self.call.name}:{how}:when={self.call.occurrence}"]
        return (self.first.injections() if self.first else []) + own

    def strace_options(self):
        """Traces the calls it injects into, and the waits that a retried fault brings about."""
        traced = {self.call.name} | ({self.first.call.name} if self.first else set())
        if self.error == "EAGAIN":
            traced.add(WAIT_AFTER_EAGAIN)
        options = ["-e", "trace=" + ",".join(sorted(traced))]
        for injection in self.injections():
            options += ["-e", f"inject={injection}"]
        return options

    def __str__(self):
        what = self.error or f"returning {self.value}"
        own = (f"{self.call.name}({self.call.fd if self.call.fd is not None else ''}"
               f"{' ' + self.call.detail if self.call.detail else ''}) "
               f"#{self.call.occurrence}: {what}")
        return f"{self.first}, then {own}" if self.first else own


@dataclasses.dataclass
class Outcome:
    status: int | None  # None: still running at the deadline
    stdout: bytes
    stderr: bytes
    terminal_restored: bool = True
    key_taken: bool = False  # typed once the wait had begun, and read by the program


class Situation:
    """How a run is started and driven; its standard streams are pipes that the test reads."""
    name = ""
    on_terminal = False

    def file_kind(self, fd):
        if fd in (1, 2):
            return "output"
        if fd == 0:
            return "terminal" if self.on_terminal else "pipe"
        return "terminal"  # the key wait's own descriptors: /dev/tty (or the signalfd)

    def run(self, strace_options) -> Outcome:
        raise NotImplementedError


def finish(process, deadline):
    try:
        return process.wait(timeout=max(0.0, deadline - time.monotonic()))
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
        return None


class PipedNumbers(Situation):
    name = "numbers from a pipe, no terminal"
    stdin_data = NUMBERS

    def run(self, strace_options):
        with started([STRACE, *strace_options, PROGRAM], stdin=subprocess.PIPE,
                     stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                     start_new_session=True) as process:
            deadline = time.monotonic() + DEADLINE_SECONDS
            feed(process.stdin, self.stdin_data)
            out, err = read_until([process.stdout, process.stderr], DEADLINE_SECONDS)
            return Outcome(finish(process, deadline), out, err)


class EmptyPipe(PipedNumbers):
    name = "an empty pipe, no terminal"
    stdin_data = b""


class TypedOnTheTerminal(Situation):
    """The numbers typed ahead on the controlling terminal, which is standard input too, and the
    key typed once the wait has put the terminal in raw mode."""
    name = "numbers and key typed on the controlling terminal"
    on_terminal = True

    def run(self, strace_options):
        master, slave = pty.openpty()
        try:
            before = termios.tcgetattr(slave)
            os.write(master, NUMBERS)
            # setsid -c: a new session, whose controlling terminal is its standard input.
            with started(["setsid", "-c", STRACE, *strace_options, PROGRAM], stdin=slave,
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE) as process:
                deadline = time.monotonic() + DEADLINE_SECONDS
                out = err = b""
                key_typed = False
                while process.poll() is None and time.monotonic() < deadline:
                    more_out, more_err = read_until([process.stdout, process.stderr], 0.005)
                    out, err = out + more_out, err + more_err
                    if not key_typed and is_raw(slave):
                        os.write(master, b"k")
                        key_typed = True
                rest_out, rest_err = read_until([process.stdout, process.stderr],
                                                max(0.0, deadline - time.monotonic()))
                return Outcome(finish(process, deadline), out + rest_out, err + rest_err,
                               terminal_restored=termios.tcgetattr(slave) == before,
                               key_taken=key_typed and unread_bytes(slave) == 0)
        finally:
            os.close(master)
            os.close(slave)


def calls_after_main(trace):
    """The calls that the traced run made from the anchor on, each with its occurrence, and the
    offset of each write in its stream."""
    counts = {}
    offsets = {1: 0, 2: 0}
    calls = []
    anchored = False
    for line in trace.splitlines():
        match = CALL.match(line)
        if not match:
            continue
        name, arguments = match["name"], match["arguments"]
        counts[name] = counts.get(name, 0) + 1
        anchored = anchored or bool(ANCHOR.match(line))
        first = arguments.split(",")[0]
        fd = int(first) if first.isdigit() else None
        detail = ""
        size = offset = 0
        if name == "ioctl":
            detail = arguments.split(", ")[1]
        elif name == "openat":
            detail = arguments.split(", ")[1]
        elif name == "write" and fd in offsets:
            size = int(arguments.rsplit(", ", 1)[1])
            offset = offsets[fd]
            offsets[fd] += int(match["result"])
        if anchored:
            calls.append(Call(name, counts[name], fd, detail, size, offset))
    return calls


# Where a fault can happen: on any call of its name, or only on some.
def anywhere(call: Call, kind: str) -> bool:
    return True


def on_standard_input(call: Call, kind: str) -> bool:
    return call.fd == 0  # closed at start: the program was started with <&-


def on_a_write_of_more_than_one_byte(call: Call, kind: str) -> bool:
    return call.size > 1  # a short write


def on_no_terminal(call: Call, kind: str) -> bool:
    return kind != "terminal"  # a descriptor that is no terminal, or was closed at start


# The ways the kernel can fail each call on its kind of file, written by hand: the call, the
# errno's name (or a number: the value returned in place of the call), and where it can happen.
# Calls not named here (futex, the C++ runtime's one-time initialisation; getpgrp, getpid;
# exit_group) are nothing the kernel can refuse with valid arguments.
FAULT_MAP = (
    ("read", "EINTR", anywhere),
    ("read", "EAGAIN", anywhere),
    ("read", "EIO", anywhere),
    ("read", "EBADF", on_standard_input),
    ("read", 0, anywhere),  # an end of file
    ("write", "EINTR", anywhere),
    ("write", "EAGAIN", anywhere),
    ("write", "EIO", anywhere),
    ("write", "ENOSPC", anywhere),
    ("write", "EPIPE", anywhere),
    ("write", "EFBIG", anywhere),
    ("write", "EBADF", anywhere),
    ("write", 1, on_a_write_of_more_than_one_byte),
    ("poll", "EINTR", anywhere),
    ("poll", "EAGAIN", anywhere),
    ("poll", "ENOMEM", anywhere),
    ("poll", "EINVAL", anywhere),
    ("ioctl", "EIO", anywhere),  # a terminal that hung up
    ("ioctl", "ENOTTY", on_no_terminal),
    ("ioctl", "EBADF", on_no_terminal),
    ("openat", "ENXIO", anywhere),
    ("openat", "ENOENT", anywhere),
    ("openat", "EIO", anywhere),
    ("openat", "EACCES", anywhere),
    ("openat", "ENOMEM", anywhere),
    ("openat", "EMFILE", anywhere),
    ("openat", "ENFILE", anywhere),
    ("close", "EIO", anywhere),
    ("signalfd4", "EMFILE", anywhere),
    ("signalfd4", "ENFILE", anywhere),
    ("signalfd4", "ENOMEM", anywhere),
    ("signalfd4", "ENODEV", anywhere),
    ("rt_sigaction", "EINVAL", anywhere),
    ("rt_sigprocmask", "EINVAL", anywhere),
    ("rt_sigtimedwait", "EINVAL", anywhere),
)


def faults_for(call: Call, situation: Situation):
    """The faults of FAULT_MAP that `call` can meet in `situation`: the errors first, then the
    values returned in place of the call."""
    kind = situation.file_kind(call.fd)
    faults = [(what, where) for name, what, where in FAULT_MAP if name == call.name]
    return ([Fault(call, error=what) for what, where in faults
             if isinstance(what, str) and where(call, kind)] +
            [Fault(call, value=what) for what, where in faults
             if isinstance(what, int) and where(call, kind)])


def calls_brought_about(trace, fault: Fault):
    """The wait that the retried `fault` brought about in its traced run: the first call of
    WAIT_AFTER_EAGAIN after the injected one, with its occurrence since the process began, as
    strace counts it; none when the fault brings no wait about."""
    if fault.error != "EAGAIN" or fault.call.name == WAIT_AFTER_EAGAIN:
        return []
    waits = 0
    injected = False
    for line in trace.splitlines():
        match = CALL.match(line)
        if not match:
            continue
        if match["name"] == WAIT_AFTER_EAGAIN:
            waits += 1
            if injected:
                fd = re.match(r"\[\{fd=(\d+)", match["arguments"])
                return [Call(WAIT_AFTER_EAGAIN, waits, int(fd[1]) if fd else None, "")]
        injected = injected or "(INJECTED)" in line
    return []


def documented_lines(stderr):
    return [line for line in stderr.splitlines(keepends=True)
            if line.rstrip(b"\n").startswith(DOCUMENTED)]


@dataclasses.dataclass
class Run:
    """A run with its fault, beside the clean run of its situation, as the rules judge it."""
    situation: Situation
    clean: Outcome
    fault: Fault
    outcome: Outcome

    @property
    def warned(self):
        return WARNING in self.outcome.stderr

    @property
    def no_terminal(self):
        """The fault says there is no terminal at all: no keyboard to wait for."""
        return self.fault.call.name == "openat" and self.fault.error in ("ENXIO", "ENOENT")

    @property
    def expected_stdout(self):
        """The clean run's output, but for the bytes a short write lost: strace skipped the call
        and said it wrote `value` bytes; those are lost, and the rest must follow in order."""
        call, value = self.fault.call, self.fault.value
        if call.name == "write" and value is not None and call.fd == 1:
            return self.clean.stdout[:call.offset] + self.clean.stdout[call.offset + value:]
        return self.clean.stdout


# A rule's verdicts besides a complaint: nothing more to ask of the run (ACCEPTED), or nothing
# to say, and the next rule judges (None).
ACCEPTED = ""


def never_hangs(run: Run):
    return "hung" if run.outcome.status is None else None


def never_dies_of_a_signal(run: Run):
    status = run.outcome.status
    return f"killed by signal {-status}" if status < 0 else None


def restores_the_terminal_or_says_so(run: Run):
    if not run.outcome.terminal_restored and not run.warned:
        return "left the terminal as the wait had set it, without a word"
    return None


def a_retried_call_changes_nothing(run: Run):
    if run.fault.error not in RETRIED:
        return None
    outcome, clean = run.outcome, run.clean
    same = (outcome.status, outcome.stdout, outcome.stderr, outcome.key_taken,
            outcome.terminal_restored) == (clean.status, clean.stdout, clean.stderr,
                                           clean.key_taken, True)
    return ACCEPTED if same else "a retried call changed the run"


def standard_errors_own_failure_is_no_success(run: Run):
    # All that can be asked when standard error itself fails (a write, or the wait for room to
    # write): no hang, and no success.
    call = run.fault.call
    if call.name not in ("write", WAIT_AFTER_EAGAIN) or call.fd != 2:
        return None
    return ACCEPTED if run.outcome.status != 0 else "status 0 after standard error failed"


def a_success_wrote_every_byte(run: Run):
    if run.outcome.status == 0 and run.outcome.stdout != run.expected_stdout:
        return "status 0, but not every byte was written"
    return None


def a_success_waited_for_the_key_or_said_why_not(run: Run):
    if (run.outcome.status == 0 and run.situation.on_terminal and not run.outcome.key_taken
            and not run.warned and not run.no_terminal):
        return "status 0 without waiting for the key, and without a word"
    return None


def a_failure_says_so_in_a_documented_line(run: Run):
    if run.outcome.status != 0 and not documented_lines(run.outcome.stderr):
        return "failed without a documented line"
    return None


def a_changed_run_names_the_error(run: Run):
    if not run.fault.error or run.no_terminal:
        return None
    outcome, clean = run.outcome, run.clean
    reason = b"(" + os.strerror(getattr(errno, run.fault.error)).encode() + b")."
    unchanged = (outcome.status, outcome.stdout, outcome.stderr) == (
        clean.status, run.expected_stdout, clean.stderr) and (
        outcome.key_taken or not run.situation.on_terminal)
    said = any(line.rstrip(b"\n").endswith(reason)
               for line in documented_lines(outcome.stderr))
    return "the run changed, and no line names the error" if not unchanged and not said else None


# What a run with a fault must keep of the program's promises, in order: the first rule with a
# verdict gives it.
RULES = (
    never_hangs,
    never_dies_of_a_signal,
    restores_the_terminal_or_says_so,
    a_retried_call_changes_nothing,
    standard_errors_own_failure_is_no_success,
    a_success_wrote_every_byte,
    a_success_waited_for_the_key_or_said_why_not,
    a_failure_says_so_in_a_documented_line,
    a_changed_run_names_the_error,
)


def judge(situation, clean, fault: Fault, outcome: Outcome):
    """What `outcome` breaks of the program's promises, or None."""
    run = Run(situation, clean, fault, outcome)
    for rule in RULES:
        verdict = rule(run)
        if verdict is not None:
            return verdict or None
    return None


class FaultInjection(unittest.TestCase):
    maxDiff = None

    def check_situation(self, situation: Situation):
        with tempfile.TemporaryDirectory() as folder:
            trace_file = os.path.join(folder, "trace")
            clean = situation.run(["-qq", "-o", trace_file])
            with open(trace_file) as trace:
                calls = calls_after_main(trace.read())
        self.assertIsNotNone(clean.status, f"{situation.name}: the traced run hung")
        self.assertTrue(calls, f"{situation.name}: nothing traced after main")
        if situation.on_terminal:
            self.assertTrue(clean.key_taken and clean.terminal_restored,
                            f"{situation.name}: the traced run did not wait for the key")
        faults = [fault for call in calls for fault in faults_for(call, situation)]
        with tempfile.TemporaryDirectory() as folder:
            def run_with(numbered_fault):
                number, fault = numbered_fault
                trace_file = os.path.join(folder, str(number))
                outcome = situation.run(["-qq", "-o", trace_file, *fault.strace_options()])
                with open(trace_file) as trace:
                    return outcome, trace.read()

            with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
                results = list(pool.map(run_with, enumerate(faults)))
                # Then the calls that only a fault brings about (the wait after an EAGAIN), each
                # faulted after the fault that brings it.
                second_faults = [Fault(wait, second.error, second.value, first=fault)
                                 for fault, (_, trace) in zip(faults, results)
                                 for wait in calls_brought_about(trace, fault)
                                 for second in faults_for(wait, situation)]
                results += pool.map(run_with, enumerate(second_faults, start=len(faults)))
        faults += second_faults
        broken = []
        for fault, (outcome, trace) in zip(faults, results):
            # Every run is the traced run up to its fault: a call that never came would mean a
            # run that took another way, and a fault not tried.
            injected = trace.count("(INJECTED)") == len(fault.injections())
            complaint = None if injected else "the call was never made"
            complaint = complaint or judge(situation, clean, fault, outcome)
            if complaint:
                broken.append(f"{fault}: {complaint}\n    status {outcome.status}, "
                              f"stdout {outcome.stdout[-60:]!r}, stderr {outcome.stderr!r}")
        self.assertEqual(broken, [], f"{situation.name}: {len(faults)} faults injected into "
                                     f"{len(calls)} calls")
        # The figures of docs/figures.md, measured again by each run of the suite.
        print(f"\n{situation.name}: {len(calls)} calls after main, "
              f"{len(faults) - len(second_faults)} runs each with one fault, and "
              f"{len(second_faults)} with a second one on the wait that the first brings about",
              file=sys.stderr)

    def test_numbers_from_a_pipe(self):
        self.check_situation(PipedNumbers())

    def test_numbers_and_key_on_the_terminal(self):
        self.check_situation(TypedOnTheTerminal())

    def test_empty_pipe(self):
        self.check_situation(EmptyPipe())


if __name__ == "__main__":
    unittest.main(verbosity=2)
