#!/usr/bin/env python3
"""Starts the program from its menu entry as a Linux desktop does, and checks that it behaves
as a double click does on Windows.

    check_menu_entry.py DESKTOP_FILE BIN

DESKTOP_FILE is the desktop entry, BIN the folder of the program it names, which is put first on
the PATH. The entry must ask for a terminal; its command runs here on a pseudo-terminal that
this script holds, as a UTF-8 terminal window would (LANG=C.UTF-8). The four numbers are typed,
the result line must show the accented letter as UTF-8, the program must still be waiting
afterwards, and one key must end it with status 0. Needs luit.
"""

import configparser
import os
import pathlib
import pty
import shlex
import sys
import time

# The tests' shared support (tests/support): how a program is started and read.
sys.dont_write_bytecode = True
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "tests"))
from support.program import read_until, started  # noqa: E402
from support.terminal import make_controlling  # noqa: E402

RESULT = "La somma delle frazioni inserite \u00e8: 5/6".encode()
DEADLINE_SECONDS = 20
STILL_WAITING_SECONDS = 1.0


def main():
    desktop_file, bin_folder = sys.argv[1:]
    entry = configparser.ConfigParser(interpolation=None)
    entry.optionxform = str
    entry.read(desktop_file, encoding="utf-8")
    section = entry["Desktop Entry"]
    if section.get("Terminal") != "true":
        sys.exit(f"{desktop_file}: the entry does not ask for a terminal")
    command = shlex.split(section["Exec"])
    print(f"   the menu's command, on a UTF-8 terminal: {' '.join(command)}")

    master, slave = pty.openpty()
    environment = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8",
                       PATH=os.path.abspath(bin_folder) + os.pathsep + os.environ["PATH"])
    screen = b""

    def read_screen(until):
        nonlocal screen
        screen += read_until([master], DEADLINE_SECONDS,
                             until=lambda shown: until in screen + shown)[0]
        return until in screen

    try:
        with started(command, stdin=slave, stdout=slave, stderr=slave, env=environment,
                     start_new_session=True, preexec_fn=lambda: make_controlling(0)) as process:
            os.close(slave)
            slave = None
            for answer, prompt in ((b"1", b"primo numeratore: "), (b"2", b"primo denominatore: "),
                                   (b"1", b"secondo numeratore: "),
                                   (b"3", b"secondo denominatore: ")):
                if not read_screen(prompt):
                    sys.exit(f"no prompt {prompt!r}; the screen shows {screen!r}")
                os.write(master, answer + b"\r")
            if not read_screen(RESULT):
                sys.exit(f"the result line does not show the accented letter: {screen!r}")
            time.sleep(STILL_WAITING_SECONDS)
            if process.poll() is not None:
                sys.exit("the program ended before a key was pressed")
            os.write(master, b"k")
            status = process.wait(timeout=DEADLINE_SECONDS)
            if status != 0:
                sys.exit(f"the program ended with status {status}")
    finally:
        os.close(master)
        if slave is not None:
            os.close(slave)
    print("   the result showed è, and the window waited for a key")


if __name__ == "__main__":
    main()
