#!/usr/bin/env python3
"""Every architecture is its toolchain file (cmake/toolchains/), and every toolchain file has its
presets, named by one rule:

    linux-<processor>     a Linux architecture, by the processor in its tarball's name (the
                          file's linux_tarball_processor): linux-aarch64, linux-ppc64le, ...
    package-linux-<...>   its packages, where it is packaged, by the same name
    windows-<processor>   a Windows one, by its MinGW-w64 processor (mingw_arch)

each with a configure, a build, a test and a workflow preset of that name (the package presets
with configure, build, package and workflow). The native build's x86_64-linux-gnu.cmake, whose
facts a native amd64 build reads, has no linux- presets (the native ones build it: release,
test, ...), but its packages follow the rule: package-linux-x86_64. A toolchain file without its
presets, a package preset without its architecture, or a preset whose toolchain file is gone,
fails with a line naming it. Excepted: the shared files that the others include
(linux-gnu.cmake, mingw-w64.cmake).

    .ci/check-presets.py

Run by `.ci/run format`: a check of the repository, which a build of the sources never needs.
"""
import json
import pathlib
import re
import sys

TOP = pathlib.Path(__file__).resolve().parents[1]
SHARED = {"linux-gnu.cmake", "mingw-w64.cmake"}
NATIVE = "x86_64-linux-gnu.cmake"
KINDS = ("configurePresets", "buildPresets", "testPresets", "workflowPresets")
PACKAGE_KINDS = ("configurePresets", "buildPresets", "packagePresets", "workflowPresets")


def presets_by_kind():
    """Every preset's name, by kind, and the problems of the configure presets' toolchain
    files."""
    names = {kind: set() for kind in KINDS + PACKAGE_KINDS}
    problems = []
    for preset_file in sorted((TOP / "cmake" / "presets").glob("*.json")):
        presets = json.loads(preset_file.read_text())
        for kind in names:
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


def missing(names, toolchain_file, expected, kinds):
    return [f"cmake/toolchains/{toolchain_file.name} has no {kind} entry named {expected} in "
            f"cmake/presets/: every architecture has its presets (.ci/check-presets.py says how "
            f"they are named)." for kind in kinds if expected not in names[kind]]


def main():
    names, problems = presets_by_kind()
    architectures = set()
    for toolchain_file in sorted((TOP / "cmake" / "toolchains").glob("*.cmake")):
        if toolchain_file.name in SHARED:
            continue
        expected, problem = preset_name_of(toolchain_file)
        if problem:
            problems.append(problem)
            continue
        architectures.add(expected)
        if toolchain_file.name == NATIVE:
            problems += missing(names, toolchain_file, f"package-{expected}", PACKAGE_KINDS)
        else:
            problems += missing(names, toolchain_file, expected, KINDS)
    problems += [f"The package preset {name} (cmake/presets/) is of no architecture: no "
                 f"toolchain file of cmake/toolchains/ names {name.removeprefix('package-')}."
                 for name in sorted(names["configurePresets"])
                 if name.startswith("package-linux-")
                 and name.removeprefix("package-") not in architectures]
    for problem in problems:
        print(problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
