"""The pseudo-terminal a test holds for the program: its mode, what it holds unread, what it
has shown, and making it a process's controlling terminal."""

import fcntl
import struct
import termios

from support.program import read_until


def is_raw(terminal: int) -> bool:
    return not termios.tcgetattr(terminal)[3] & termios.ICANON


def unread_bytes(terminal: int) -> int:
    """How many bytes typed on `terminal` are still waiting to be read. Counted in non-canonical
    mode: in canonical mode the terminal only counts bytes up to the end of a line."""
    mode = termios.tcgetattr(terminal)
    counting = termios.tcgetattr(terminal)
    counting[3] &= ~termios.ICANON
    termios.tcsetattr(terminal, termios.TCSANOW, counting)
    try:
        return struct.unpack("i", fcntl.ioctl(terminal, termios.FIONREAD, b"\0\0\0\0"))[0]
    finally:
        termios.tcsetattr(terminal, termios.TCSANOW, mode)


def echoed_on(master: int) -> bytes:
    """Whatever the terminal has shown since it was last read, once it has been quiet a moment."""
    return read_until([master], 0.2, quiet=True)[0]


def make_controlling(terminal: int):
    """Makes `terminal` the controlling terminal of the calling process, which must lead a
    session of its own (a Popen preexec_fn, with start_new_session)."""
    fcntl.ioctl(terminal, termios.TIOCSCTTY, 0)
