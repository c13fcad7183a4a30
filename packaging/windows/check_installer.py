#!/usr/bin/env python3
"""Checks the Windows installers as a school's technician would use them, under wine64: in a
fresh wine prefix of their own, silently, as a deployment tool does (msiexec /qn).

    check_installer.py INSTALLER OTHER DESCRIPTOR FILES WORK

INSTALLER is the 64-bit .msi, and OTHER the 32-bit one of the same version; DESCRIPTOR the .wxs
that INSTALLER was made from and FILES the folder of the zip made beside it, from which an older
version of the same installer is made for the upgrade checks; WORK an empty folder for the prefix
and everything else, HOME included, so that nothing lands outside it. wine's menu builder is off.

In turn: the older version is installed; the 32-bit installer replaces it (an upgrade), and the
64-bit one replaces that (the same version for another processor): one copy is left, at the new
version. The program installed passes the end-to-end suite; the Start-menu shortcut opens it
through cmd.exe in code page 1252; Apps and features lists it with its name, version, publisher
and icon; the older version is refused over the newer one; and uninstalling leaves no file,
shortcut or registry entry of the program behind.
"""

import os
import re
import shutil
import subprocess
import sys
import uuid

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests"))
import wine_prefix  # noqa: E402  (tests/wine_prefix.py)

WINE64 = "/usr/lib/wine/wine64"
INSTALL_FOLDER = os.path.join("drive_c", "Program Files", "Somma frazioni")
INSTALL_FOLDER_32_BIT = os.path.join("drive_c", "Program Files (x86)", "Somma frazioni")
# The Start menu's programs for every user, where Windows puts the shortcut of an installer
# for the machine (ALLUSERS=1), and the user's own, where wine 8 puts it all the same.
SHORTCUTS = [os.path.join("drive_c", "ProgramData", "Microsoft", "Windows", "Start Menu",
                          "Programs", "Somma frazioni.lnk"),
             os.path.join("drive_c", "users", os.environ.get("USER", "root"), "AppData",
                          "Roaming", "Microsoft", "Windows", "Start Menu", "Programs",
                          "Somma frazioni.lnk")]
UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall"
PRODUCTS_KEY = r"HKLM\Software\Classes\Installer\Products"
PROGRAM_KEY = r"HKLM\Software\somma-frazioni"
OLDER_VERSION = "1.0.0"


class Failure(Exception):
    pass


def require(condition, message):
    if not condition:
        raise Failure(message)


def properties(installer):
    """The installer's Property table, as a dict."""
    table = subprocess.run(["msiinfo", "export", installer, "Property"], check=True,
                           capture_output=True, text=True).stdout
    rows = [line.split("\t") for line in table.splitlines()[3:]]
    return {row[0]: row[1] for row in rows if len(row) == 2}


def make_older_installer(descriptor, files, work):
    """The same installer at an older version, made the way cpack makes it."""
    upgrade_code = upgrade_code_of(descriptor)
    product_code = str(uuid.uuid5(uuid.UUID(upgrade_code),
                                  f"somma-frazioni {OLDER_VERSION} x86_64")).upper()
    source = os.path.join(work, "older")
    shutil.copytree(files, os.path.join(source, "files"))
    shutil.copy(os.path.join(ROOT, "packaging", "icons", "somma-frazioni.ico"), source)
    older = os.path.join(work, "older.msi")
    major, minor, patch = OLDER_VERSION.split(".")
    subprocess.run(["wixl", "--arch", "x64", "--define", "SourceDir=files",
                    "--define", f"Version={OLDER_VERSION}",
                    "--define", f"NextVersion={major}.{minor}.{int(patch) + 1}",
                    "--define", f"ProductCode={product_code}",
                    "--output", older, descriptor], cwd=source, check=True)
    return older


def upgrade_code_of(descriptor):
    with open(descriptor, encoding="utf-8") as text:
        return re.search(r'UpgradeCode="([0-9A-Fa-f-]+)"', text.read()).group(1)


class Wine:
    """wine64 in a prefix of its own, with a persistent wineserver."""

    def __init__(self, work):
        self.prefix = os.path.join(work, "prefix")
        home = os.path.join(work, "home")
        os.makedirs(home)
        os.environ.update(HOME=home, WINEPREFIX=self.prefix, WINEDEBUG="-all",
                          WINEDLLOVERRIDES="winemenubuilder.exe=d")
        wine_prefix.start(self.prefix, WINE64)

    def stop(self):
        wine_prefix.stop(self.prefix, WINE64)

    def run(self, *arguments):
        return subprocess.run([WINE64, *arguments], stdin=subprocess.DEVNULL,
                              capture_output=True, text=True, errors="replace", timeout=300)

    @staticmethod
    def windows_path(path):
        return "Z:" + os.path.abspath(path).replace("/", "\\")

    def msiexec(self, action, installer):
        return self.run("msiexec", action, self.windows_path(installer), "/qn").returncode

    def registry(self, key):
        """The values under `key` as a dict, or None where there is no such key."""
        query = self.run("reg", "query", key)
        if query.returncode != 0:
            return None
        values = {}
        for line in query.stdout.splitlines():
            match = re.match(r"\s+(\S+)\s+REG_\w+\s+(.*)$", line)
            if match:
                values[match.group(1)] = match.group(2).strip()
        return values

    def product_icon(self, name):
        """The icon that Apps and features shows for the product `name`, as a path here."""
        query = self.run("reg", "query", PRODUCTS_KEY, "/s")
        for block in query.stdout.split("\n\n"):
            if re.search(rf"ProductName\s+REG_SZ\s+{re.escape(name)}\s*$", block, re.M):
                icon = re.search(r"ProductIcon\s+REG_SZ\s+C:\\(.*)$", block, re.M)
                if icon:
                    return self.path(os.path.join("drive_c", *icon.group(1).strip().split("\\")))
        return None

    def shortcuts(self):
        return [self.path(shortcut) for shortcut in SHORTCUTS
                if os.path.exists(self.path(shortcut))]

    def path(self, relative):
        return os.path.join(self.prefix, relative)


def check(installer, other, descriptor, files, work):
    new = properties(installer)
    version, product_code = new["ProductVersion"], new["ProductCode"]
    other_code = properties(other)["ProductCode"]
    older = make_older_installer(descriptor, files, work)
    older_code = properties(older)["ProductCode"]
    require(len({product_code, other_code, older_code}) == 3, "two installers share a ProductCode")

    wine = Wine(work)
    try:
        print(f"   installing {OLDER_VERSION}, then {version} for 32-bit over it, then {version} "
              "for 64-bit over that")
        require(wine.msiexec("/i", older) == 0, "the older version did not install")
        require(wine.registry(UNINSTALL_KEY + "\\" + older_code) is not None,
                "the older version is not in Apps and features")
        require(wine.msiexec("/i", other) == 0, f"{version} for 32-bit did not install over it")
        require(wine.registry(UNINSTALL_KEY + "\\" + older_code) is None,
                "the older version is still installed beside the 32-bit one")
        require(os.path.isdir(wine.path(INSTALL_FOLDER_32_BIT)), "no copy in Program Files (x86)")
        require(wine.msiexec("/i", installer) == 0, f"{version} did not install over the 32-bit one")
        require(not os.path.exists(wine.path(INSTALL_FOLDER_32_BIT)),
                "the 32-bit copy is still installed beside the 64-bit one")

        entry = wine.registry(UNINSTALL_KEY + "\\" + product_code)
        require(entry is not None, f"{version} is not in Apps and features")
        for name, expected in (("DisplayName", "Somma frazioni"), ("DisplayVersion", version),
                               ("Publisher", new["Manufacturer"])):
            require(entry.get(name) == expected,
                    f"Apps and features shows {name} {entry.get(name)!r}, not {expected!r}")
        icon = wine.product_icon("Somma frazioni")
        require(icon is not None and os.path.isfile(icon), "Apps and features shows no icon")

        program = wine.path(os.path.join(INSTALL_FOLDER, "somma-frazioni.exe"))
        for name in ("somma-frazioni.exe", "LEGGIMI.txt", "LICENSE.txt",
                     "LICENZE-DI-TERZE-PARTI.txt"):
            require(os.path.isfile(wine.path(os.path.join(INSTALL_FOLDER, name))),
                    f"{name} is not installed")
        print(f"   end-to-end suite: {program} as installed")
        suite = subprocess.run([sys.executable,
                                os.path.join(ROOT, "tests", "dialogue", "end_to_end_test.py")],
                               env=dict(os.environ, SOMMA_FRAZIONI=program,
                                        SOMMA_FRAZIONI_RUNNER=WINE64,
                                        SOMMA_FRAZIONI_PLATFORM="windows"),
                               capture_output=True, text=True)
        require(suite.returncode == 0, "the installed program fails the end-to-end suite:\n"
                + suite.stderr)

        shortcuts = wine.shortcuts()
        require(len(shortcuts) == 1, f"{len(shortcuts)} shortcuts in the Start menu, not one")
        with open(shortcuts[0], "rb") as link:
            data = link.read()
        # A shell link holds its target's path in 8-bit characters, its arguments in UTF-16,
        # at an even or an odd offset.
        text = "".join([data.decode("latin-1"), data.decode("utf-16-le", errors="ignore"),
                        data[1:].decode("utf-16-le", errors="ignore")])
        for expected in ("cmd.exe", "\\chcp.com\" 1252", "title Somma frazioni",
                         "Somma frazioni\\somma-frazioni.exe"):
            require(expected in text, f"the shortcut does not say {expected!r}")

        print(f"   installing {OLDER_VERSION} over {version}: refused")
        require(wine.msiexec("/i", older) != 0, "the older version installed over the newer one")
        require(wine.registry(UNINSTALL_KEY + "\\" + older_code) is None,
                "the older version is installed beside the newer one")
        require(wine.registry(UNINSTALL_KEY + "\\" + product_code) is not None,
                "the newer version went away")

        print("   uninstalling: nothing of the program left")
        require(wine.msiexec("/x", installer) == 0, "uninstalling failed")
        require(not os.path.exists(wine.path(INSTALL_FOLDER)), "the program's folder is left")
        require(not wine.shortcuts(), "the shortcut is left")
        require(wine.registry(UNINSTALL_KEY + "\\" + product_code) is None,
                "Apps and features still lists the program")
        require(wine.registry(PROGRAM_KEY) is None, f"{PROGRAM_KEY} is left")
    finally:
        wine.stop()


def main():
    installer, other, descriptor, files, work = map(os.path.abspath, sys.argv[1:])
    try:
        check(installer, other, descriptor, files, work)
    except Failure as failure:
        print(f"check_installer: {installer}: {failure}", file=sys.stderr)
        return 1
    print(f"check_installer: {installer}: installs, replaces the older and the 32-bit copies, "
          "refuses a downgrade, uninstalls")
    return 0


if __name__ == "__main__":
    sys.exit(main())
