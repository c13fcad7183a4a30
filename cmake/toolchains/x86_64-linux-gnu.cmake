# 64-bit x86 Linux (g++-x86-64-linux-gnu): Debian's amd64. The native build of an amd64
# machine takes its facts from here too (see cmake/LinuxTarget.cmake).
set(linux_triplet x86_64-linux-gnu)
set(linux_processor x86_64)
set(linux_debian_architecture amd64)
set(linux_tarball_processor x86_64)
set(linux_qemu x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu.cmake)
