# 64-bit x86 Linux (g++-x86-64-linux-gnu): Debian's amd64. The native build of an amd64
# machine takes its facts from here too (see cmake/LinuxTarget.cmake).
set(linux_triplet x86_64-linux-gnu)
set(linux_processor x86_64)
set(linux_debian_architecture amd64)
set(linux_tarball_processor x86_64)
set(linux_qemu x86_64)
set(linux_processor_family x86)
# The native build's end-to-end suite also runs on a Nehalem (SSE4.2, no AVX) and on qemu's own
# model (no AVX-512), where a search variant picked wrongly dies of an illegal instruction.
set(linux_older_processors Nehalem default)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu.cmake)
