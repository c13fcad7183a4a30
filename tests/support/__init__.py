"""What the Python test suites share: how they find and start the program (program.py), the
pseudo-terminal they hold for it (terminal.py), and the program's own texts (texts.py). A suite puts the folder above this one on its
path first thing, so that it runs alike under CTest, from packaging/check-packages.sh and from
the unpacked source tarball."""
