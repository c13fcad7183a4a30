#!/usr/bin/env python3
"""Sets up and tears down the wine prefix that the Windows build's tests share.

    wine_prefix.py start PREFIX LOADER   new prefix, a persistent wineserver, wineboot
    wine_prefix.py stop PREFIX LOADER    ends the wineserver and removes the prefix

A persistent wineserver matters for more than speed: without one, every run of the program starts
wine's background processes afresh, and they inherit the test's pipes, so that the test sees the
end of the program's output only when they exit, seconds later.
"""

import os
import shutil
import subprocess
import sys


def wine_environment(prefix: str) -> dict:
    return dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all")


def wineserver(loader: str) -> str:
    return os.path.join(os.path.dirname(loader), "wineserver")


def start(prefix: str, loader: str) -> None:
    stop(prefix, loader)
    os.makedirs(prefix)
    quiet = dict(stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    environment = wine_environment(prefix)

    def run(*command, seconds=120):
        subprocess.run(command, env=environment, check=True, timeout=seconds, **quiet)

    run(wineserver(loader), "-p")
    run(loader, "wineboot", "--init", seconds=300)
    # There is no display here. With wine's default graphics driver, a key typed on the console
    # a few seconds after the prefix came up took ten seconds to reach the program (wine's trace
    # shows it waiting that long for its RPC service, which never starts); with the null driver
    # it arrives at once. The setting is read when wine starts, hence the fresh wineserver.
    run(loader, "reg", "add", r"HKCU\Software\Wine\Drivers", "/v", "Graphics", "/d", "null", "/f")
    run(wineserver(loader), "-k")
    run(wineserver(loader), "-w")
    run(wineserver(loader), "-p")
    run(loader, "wineboot")


def stop(prefix: str, loader: str) -> None:
    if os.path.isdir(prefix):
        subprocess.run([wineserver(loader), "-k"], env=wine_environment(prefix), check=False,
                       timeout=60, stdin=subprocess.DEVNULL)
        shutil.rmtree(prefix, ignore_errors=True)


if __name__ == "__main__":
    action, prefix_path, loader_path = sys.argv[1:]
    {"start": start, "stop": stop}[action](prefix_path, loader_path)
