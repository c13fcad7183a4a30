# 64-bit little-endian POWER Linux (g++-powerpc64le-linux-gnu): Debian's ppc64el.
set(linux_triplet powerpc64le-linux-gnu)
set(linux_processor ppc64le)
set(linux_debian_architecture ppc64el)
set(linux_tarball_processor ppc64le)
set(linux_qemu ppc64le)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu.cmake)
