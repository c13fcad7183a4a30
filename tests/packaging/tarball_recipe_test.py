#!/usr/bin/env python3
"""The README's recipe for the Linux tarball, run as the README has it: installing into ~/.local,
then removing, in a home folder of the test's own.

    tarball_recipe_test.py [TARBALL]

A crafted archive, whose list of members is as much the archive's as its files are (members
named -r, ../Documents and an absolute path, another program's file and desktop entry), gets no
further than the program's own files, and a folder made private before stays private. With a
real TARBALL (packaging/check-packages.sh gives each), the recipe installs every file in it but
the licence, and removing leaves the home folder as it was before.
"""

import hashlib
import io
import os
import pathlib
import re
import shlex
import subprocess
import sys
import tarfile
import tempfile
import unittest

README = pathlib.Path(__file__).resolve().parents[2] / "README.md"
# The Italian guide that the .deb and the tarballs carry, with the same recipe.
LEGGIMI = pathlib.Path(__file__).resolve().parents[2] / "packaging" / "linux" / "LEGGIMI.in"
# The argument, if given (taken off the command line before unittest reads it).
REAL_TARBALL = (sys.argv.pop(1) if __name__ == "__main__" and len(sys.argv) > 1
                and not sys.argv[1].startswith("-") else None)
TOP = "somma-frazioni-9.9.9-linux-x86_64"
DESKTOP_ID = "io.github.somma_frazioni.SommaFrazioni"
# What the program installs, under the prefix.
OWN_FILES = {"bin/somma-frazioni", "share/man/man1/somma-frazioni.1.gz",
             "share/man/it/man1/somma-frazioni.1.gz", "share/doc/somma-frazioni/README.md",
             f"share/applications/{DESKTOP_ID}.desktop", f"share/metainfo/{DESKTOP_ID}.metainfo.xml",
             f"share/icons/hicolor/48x48/apps/{DESKTOP_ID}.png"}


def recipe() -> tuple[str, str]:
    """The install and the removal commands of the README's tarball section."""
    section = README.read_text(encoding="utf-8").split("### Other Linux distributions: the tar.gz")[1]
    blocks = re.findall(r"```sh\n(.*?)```", section.split("\n### ")[0], re.S)
    install = [block for block in blocks if "tar -xzf" in block]
    remove = [block for block in blocks if "rm -f" in block]
    if len(install) != 1 or len(remove) != 1:
        raise AssertionError("no install and removal recipe in the README's tarball section")
    return install[0], remove[0]


def run(command: str, home: pathlib.Path, archive: pathlib.Path) -> None:
    """A command of the recipe, for the user whose home is `home`, on `archive`."""
    command = re.sub(r"(~/)?somma-frazioni-[0-9.]+-linux-x86_64\.tar\.gz", shlex.quote(str(archive)),
                     command)
    finished = subprocess.run(["bash", "-e", "-o", "pipefail", "-c", command], cwd=home,
                              env={"HOME": str(home), "PATH": os.environ["PATH"], "LC_ALL": "C"},
                              stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)
    if finished.returncode != 0:
        raise AssertionError(f"{command}\nfailed ({finished.returncode}):\n{finished.stderr}")


def tree(root: pathlib.Path) -> dict:
    """Every path under `root`: its mode, and a file's contents' hash or a link's target."""
    found = {}
    for path in [root, *root.rglob("*")]:
        status = path.lstat()
        if path.is_symlink():
            what = "-> " + os.readlink(path)
        elif path.is_file():
            what = hashlib.sha256(path.read_bytes()).hexdigest()
        else:
            what = "folder"
        found[str(path.relative_to(root.parent))] = (oct(status.st_mode), what)
    return found


def without_empty_folders_made(after: dict, before: dict) -> dict:
    """`after`, without the folders not there before that hold nothing now (the recipe's removal
    leaves the folders that installing made, as a package manager leaves shared ones)."""
    def empty(name):
        return after[name][1] == "folder" and not any(other.startswith(name + "/") and
                                                        after[other][1] != "folder"
                                                        for other in after)
    return {name: value for name, value in after.items() if name in before or not empty(name)}


def add(archive: tarfile.TarFile, name: str, text: str = "", mode: int = 0o644) -> None:
    member = tarfile.TarInfo(name)
    data = text.encode()
    member.size, member.mode = len(data), mode
    archive.addfile(member, io.BytesIO(data))


def add_folder(archive: tarfile.TarFile, name: str) -> None:
    member = tarfile.TarInfo(name)
    member.type, member.mode = tarfile.DIRTYPE, 0o755
    archive.addfile(member)


class TarballRecipeTest(unittest.TestCase):
    def setUp(self):
        self.work = pathlib.Path(tempfile.mkdtemp(prefix="somma-frazioni-recipe-"))
        self.home = self.work / "home"
        self.prefix = self.home / ".local"
        # A home as a user has it: a private share folder, another program's command and desktop
        # entry, documents.
        (self.prefix / "share" / "applications").mkdir(parents=True)
        (self.prefix / "share").chmod(0o700)
        (self.prefix / "bin").mkdir()
        (self.prefix / "bin" / "python3").write_text("another program's own\n")
        (self.prefix / "share" / "applications" / "editor.desktop").write_text("[Desktop Entry]\n")
        (self.home / "Documents").mkdir()
        (self.home / "Documents" / "compiti.txt").write_text("a pupil's work\n")
        self.outside = self.work / "outside"
        self.outside.mkdir()
        (self.outside / "system-file").write_text("not the user's to lose\n")

    def tearDown(self):
        subprocess.run(["chmod", "-R", "u+rwx", str(self.work)], check=True)
        subprocess.run(["rm", "-rf", str(self.work)], check=True)

    def everything(self) -> dict:
        return {**tree(self.home), **tree(self.outside)}

    def test_a_crafted_archive_reaches_no_file_but_the_programs_own(self):
        archive = self.work / f"{TOP}.tar.gz"
        with tarfile.open(archive, "w:gz", format=tarfile.GNU_FORMAT) as crafted:
            for folder in ["", "bin", "share", "share/applications"]:
                add_folder(crafted, f"{TOP}/{folder}")
            add(crafted, f"{TOP}/LICENSE", "MIT\n")
            for name in sorted(OWN_FILES):
                add(crafted, f"{TOP}/{name}", f"{name}, as crafted\n",
                    0o755 if name.startswith("bin/") else 0o644)
            add(crafted, f"{TOP}/-r")
            add(crafted, f"{TOP}/../Documents", "crafted\n")
            add(crafted, f"{TOP}/{self.outside}/system-file", "crafted\n")
            add(crafted, f"{TOP}/bin/python3", "crafted\n", 0o755)
            add(crafted, f"{TOP}/share/applications/editor.desktop", "crafted\n")
        install, remove = recipe()
        before = self.everything()
        run(install, self.home, archive)
        installed = self.everything()
        self.assertEqual(oct((self.prefix / "share").stat().st_mode & 0o777), "0o700",
                         "installing changed the mode of a folder that was there")
        changed = {name for name in installed if installed[name] != before.get(name)}
        self.assertEqual({name for name in changed if installed[name][1] != "folder"},
                         {f"home/.local/{name}" for name in OWN_FILES},
                         "installing wrote more than the program's own files")
        run(remove, self.home, archive)
        self.assertEqual(without_empty_folders_made(self.everything(), before), before)

    @unittest.skipUnless(REAL_TARBALL, "no tarball given")
    def test_a_real_archive_is_installed_whole_and_removed_whole(self):
        archive = pathlib.Path(REAL_TARBALL).resolve()
        with tarfile.open(archive) as real:
            files = {member.name.split("/", 1)[1] for member in real.getmembers()
                     if not member.isdir()} - {"LICENSE"}
        install, remove = recipe()
        before = self.everything()
        run(install, self.home, archive)
        installed = self.everything()
        self.assertEqual({name[len("home/.local/"):] for name in installed
                          if installed[name] != before.get(name) and installed[name][1] != "folder"},
                         files, "installing left out files of the archive, or wrote others")
        run(remove, self.home, archive)
        self.assertEqual(without_empty_folders_made(self.everything(), before), before)


class ItalianGuideTest(unittest.TestCase):
    def test_the_italian_guide_gives_the_readmes_recipe(self):
        def commands(text):
            text = re.sub(r"somma-frazioni-(?:[0-9.]+|@PROJECT_VERSION@)-linux",
                          "somma-frazioni-VERSION-linux", text)
            return " ".join(text.replace("\\\n", " ").split())
        guide = commands(LEGGIMI.read_text(encoding="utf-8"))
        for command in recipe():
            self.assertIn(commands(command), guide)


if __name__ == "__main__":
    unittest.main()
