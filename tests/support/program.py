"""The program under test, how it is started, and how what it writes is read.

The program comes from SOMMA_FRAZIONI (set by CTest, or by packaging/check-packages.sh).
SOMMA_FRAZIONI_RUNNER, if set, is a command to run it with (an emulator that runs it in its own
process, such as qemu-user, or wine's loader). SOMMA_FRAZIONI_CONSOLE_PARENT, set for the Windows
build's tests, is a Windows program of the tests' own that starts the program as a shell, a runner
or a reader of its output would (tests/dialogue/console/console_parent_win32.cpp)."""

import contextlib
import os
import select
import shlex
import subprocess
import time


def program_path() -> str:
    """The program's own file."""
    return os.environ["SOMMA_FRAZIONI"]


def program_command() -> list[str]:
    """The program with its runner, if there is one: what a test starts."""
    return shlex.split(os.environ.get("SOMMA_FRAZIONI_RUNNER", "")) + [program_path()]


def console_parent_command(action: str) -> list[str] | None:
    """The tests' Windows program that starts the program and does `action` to it (its header
    lists them), under the runner; None where it was not built (the packages' checks)."""
    parent = os.environ.get("SOMMA_FRAZIONI_CONSOLE_PARENT")
    if not parent:
        return None
    program = "Z:" + os.path.abspath(program_path()).replace("/", "\\")  # wine's path to it
    return shlex.split(os.environ.get("SOMMA_FRAZIONI_RUNNER", "")) + [parent, action, program]


@contextlib.contextmanager
def started(command=None, **popen_arguments):
    """The program (or `command`) started with `popen_arguments`, as subprocess.Popen takes them;
    on the way out, whatever happened, killed if it still runs, waited for, and its pipes
    closed."""
    process = subprocess.Popen(command or program_command(), **popen_arguments)
    try:
        yield process
    finally:
        if process.poll() is None:
            process.kill()
        process.wait()
        for stream in (process.stdin, process.stdout, process.stderr):
            if stream is not None:
                close_tolerating_a_gone_reader(stream)


def feed(stream, data: bytes, close: bool = True) -> None:
    """Writes `data` to `stream`, a program's standard input, at once, and closes it unless told
    not to, as a user's pipe would. A program may end before it has read all of it (on an injected
    fault, or because it stops at an early error), and then the pipe has no reader: writing to it
    fails, then or when the buffered bytes leave at the close. That is no failure of the test,
    which judges what the program did with what it read. Nothing is read meanwhile, so `data` must
    fit in a pipe (64 KiB on Linux)."""
    try:
        stream.write(data)
        stream.flush()
    except BrokenPipeError:
        pass
    if close:
        close_tolerating_a_gone_reader(stream)


def close_tolerating_a_gone_reader(stream) -> None:
    """Closes `stream`; bytes still buffered for a reader that has gone are dropped (the file is
    closed all the same)."""
    try:
        stream.close()
    except BrokenPipeError:
        pass


def read_until(files, seconds: float, size: int | None = None, until=None,
               quiet: bool = False) -> list[bytes]:
    """What each of `files` (file objects or descriptors) gives within `seconds`, until it ends,
    or has given `size` bytes (no more is read), or what it gave makes `until` true; with
    `quiet`, until none of them has given anything for `seconds`. One bytes object a file, in
    their order. A terminal's master side whose slave has gone (EIO) has ended."""
    descriptors = [f if isinstance(f, int) else f.fileno() for f in files]
    read = {fd: b"" for fd in descriptors}
    open_ones = set(descriptors)
    deadline = time.monotonic() + seconds
    while open_ones:
        left = deadline - time.monotonic()
        if left <= 0:
            break
        ready = select.select(sorted(open_ones), [], [], left)[0]
        if not ready and quiet:
            break
        for fd in ready:
            wanted = 65536 if size is None else size - len(read[fd])
            try:
                chunk = os.read(fd, wanted)
            except OSError:
                chunk = b""
            read[fd] += chunk
            if (not chunk or (size is not None and len(read[fd]) >= size)
                    or (until is not None and until(read[fd]))):
                open_ones.discard(fd)
        if quiet and ready:
            deadline = time.monotonic() + seconds
    return [read[fd] for fd in descriptors]
