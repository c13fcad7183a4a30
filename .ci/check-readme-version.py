#!/usr/bin/env python3
"""The README names this version's packages by their file names, and the version itself: it must
name no other version of the program than project()'s in CMakeLists.txt
(packaging/cut-release.sh rewrites it with the rest).

    .ci/check-readme-version.py

Run by `.ci/run format`: a check of the repository, which a build of the sources never needs.
"""
import pathlib
import re
import sys

TOP = pathlib.Path(__file__).resolve().parents[1]
VERSION_IN_README = re.compile(r"(somma-frazioni[-_]|Version )([0-9]+\.[0-9]+\.[0-9]+)")
PROJECT_VERSION = re.compile(r"\bproject\([^)]*\bVERSION\s+([0-9]+\.[0-9]+\.[0-9]+)", re.DOTALL)


def main():
    version = PROJECT_VERSION.search((TOP / "CMakeLists.txt").read_text())[1]
    problems = [f"README.md names version {mention[2]} (\"{mention[0]}\"), but the version is "
                f"{version}: packaging/cut-release.sh rewrites both."
                for mention in VERSION_IN_README.finditer((TOP / "README.md").read_text())
                if mention[2] != version]
    for problem in problems:
        print(problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
