#!/usr/bin/env python3
"""Every architecture is its toolchain file (cmake/toolchains/), and every toolchain file has its
presets, named by one rule:

    linux-<processor>     a Linux architecture, by the processor in its tarball's name (the
                          file's linux_tarball_processor): linux-aarch64, linux-ppc64le, ...
    package-linux-<...>   its packages, where it is packaged, by the same name
    windows-<processor>   a Windows one, by its MinGW-w64 processor (mingw_arch)

each with a configure, a build, a test and a workflow preset of that name (the package presets
with configure, build, package and workflow). A toolchain file without its presets, or a preset
whose toolchain file is gone, fails with a line naming it. Excepted: the shared files that the
others include (linux-gnu.cmake, mingw-w64.cmake) and the native build's x86_64-linux-gnu.cmake,
whose facts a native amd64 build reads.

    .ci/check-presets.py

Run by `.ci/run format`: a check of the repository, which a build of the sources never needs.
"""
import json
import pathlib
import re
import sys

TOP = pathlib.Path(__file__).resolve().parents[1]
SHARED = {"linux-gnu.cmake", "mingw-w64.cmake", "x86_64-linux-gnu.cmake"}
KINDS = ("configurePresets", "buildPresets", "testPresets", "workflowPresets")


def presets_by_kind():
    """Every preset's name, by kind, and the problems of the configure presets' toolchain
    files."""
    names = {kind: set() for kind in KINDS}
    problems = []
    for preset_file in sorted((TOP / "cmake" / "presets").glob("*.json")):
        presets = json.loads(preset_file.read_text())
        for kind in KINDS:
            for preset in presets.get(kind, []):
                names[kind].add(preset["name"])
                toolchain = preset.get("toolchainFile") if kind == "configurePresets" else None
                if toolchain:
                    path = pathlib.Path(toolchain.replace("${sourceDir}", str(TOP)))
                    if not path.exists():
                        problems.append(f"The preset {preset['name']} ({preset_file}) names the "
                                        f"toolchain file {path}, which is not there.")
    return names, problems


def fact(toolchain_text, name):
    """The value that a toolchain file's `set(NAME VALUE)` gives, or None."""
    match = re.search(rf"^set\({name} ([^ )]+)\)", toolchain_text, re.MULTILINE)
    return match[1] if match else None


def preset_name_of(toolchain_file):
    text = toolchain_file.read_text()
    if processor := fact(text, "linux_tarball_processor"):
        return f"linux-{processor}", None
    if processor := fact(text, "mingw_arch"):
        return f"windows-{processor}", None
    return None, (f"{toolchain_file} names no linux_tarball_processor nor mingw_arch: its "
                  f"presets cannot be named.")


def main():
    names, problems = presets_by_kind()
    for toolchain_file in sorted((TOP / "cmake" / "toolchains").glob("*.cmake")):
        if toolchain_file.name in SHARED:
            continue
        expected, problem = preset_name_of(toolchain_file)
        if problem:
            problems.append(problem)
            continue
        problems += [f"cmake/toolchains/{toolchain_file.name} has no {kind} entry named "
                     f"{expected} in cmake/presets/: every architecture has its presets "
                     f"(.ci/check-presets.py says how they are named)."
                     for kind in KINDS if expected not in names[kind]]
    for problem in problems:
        print(problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
