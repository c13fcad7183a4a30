#!/usr/bin/env python3
"""Every repository path that the documents and the code's comments name in backquotes, and
every link of the documents, exists.

    .ci/check-paths.py

A name with a slash must be a path from the top of the repository, from the naming file's
folder, or the end of one (`man/it/`, where the text has just named packaging/). A name with no
slash is checked only where it ends as a source or a document does (.cpp, .h, .py, .mjs, .sh,
.cmake, .md): it must be the name of some file of the repository (the names of files that the
build makes, such as the page's scripts, pass unchecked). Excepted by rule: build outputs (under
build/), system and home paths, an installed tree's paths (share/, bin/, lib/, usr/, a stage/),
placeholders and patterns (<...>, *, ..., $VAR), fractions (5/6), media types (text/html),
CHANGELOG.md (its history names what was there then), and the new files of a worked example (in
a section whose heading begins "Worked example").
"""
import os
import re
import subprocess
import sys

SOURCE_ENDINGS = (".cpp", ".h", ".py", ".mjs", ".sh", ".cmake", ".md")
TEXT_ENDINGS = (".md", ".cpp", ".h", ".py", ".mjs", ".js", ".sh", ".cmake", ".txt", ".in", ".json",
                ".css", ".html", ".yml")
CANDIDATE = re.compile(r"`([^`\s]+)`")
LINK = re.compile(r"\]\(([^)#\s]+)(?:#[^)]*)?\)")  # a Markdown link's target
PATH_LIKE = re.compile(r"^[A-Za-z0-9_.][A-Za-z0-9_./+-]*$")


def tracked_files():
    listed = subprocess.run(["git", "ls-files", "-z"], check=True, capture_output=True).stdout
    return [name for name in listed.decode().split("\0") if name]


INSTALLED = ("share/", "bin/", "lib/", "usr/", "stage/")
FRACTION = re.compile(r"^-?[0-9]+/[0-9]+$")
MEDIA_TYPE = re.compile(r"^(text|image|application|audio|video|font)/[a-z0-9.+-]+$")


def excepted(name):
    return (name.startswith(("build/", "/", "~", "$", "-", "http") + INSTALLED) or
            FRACTION.match(name) is not None or MEDIA_TYPE.match(name) is not None or
            any(mark in name for mark in ("<", ">", "*", "...", "$", "{", "}")) or
            not PATH_LIKE.match(name))


def named_paths(path, text):
    """The backquoted names in `text`, with their line numbers, outside worked examples."""
    in_example = False
    for number, line in enumerate(text.splitlines(), 1):
        if path.endswith(".md") and line.startswith("#"):
            in_example = line.lstrip("#").strip().lower().startswith("worked example")
        if in_example:
            continue
        for match in CANDIDATE.finditer(line):
            yield number, match.group(1).rstrip(".,;:)")
        if path.endswith(".md"):
            for match in LINK.finditer(line):
                yield number, match.group(1)


def main():
    files = tracked_files()
    existing = set(files) | {os.path.dirname(name) for name in files}
    folders = {os.path.dirname(name) for name in files}
    while any(os.path.dirname(folder) not in folders for folder in folders if folder):
        folders |= {os.path.dirname(folder) for folder in folders}
    existing |= folders
    basenames = {os.path.basename(name) for name in files}
    missing = []
    for path in files:
        if path == "CHANGELOG.md" or not path.endswith(TEXT_ENDINGS) or path.startswith("fuzz/corpus"):
            continue
        with open(path, encoding="utf-8", errors="replace") as source:
            text = source.read()
        for number, name in named_paths(path, text):
            if excepted(name):
                continue
            if "/" in name:
                plain = name.rstrip("/")
                here = os.path.normpath(os.path.join(os.path.dirname(path), plain))
                ends_one = any(known.endswith("/" + plain) for known in existing)
                if plain not in existing and here not in existing and not ends_one:
                    missing.append(f"{path}:{number}: `{name}` is no path of the repository")
            elif name.endswith(SOURCE_ENDINGS) and name not in basenames:
                missing.append(f"{path}:{number}: `{name}` is no file of the repository")
    for line in missing:
        print(line, file=sys.stderr)
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
