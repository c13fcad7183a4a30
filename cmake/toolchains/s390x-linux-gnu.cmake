# 64-bit IBM Z Linux (g++-s390x-linux-gnu): Debian's s390x, the one big-endian architecture.
set(linux_triplet s390x-linux-gnu)
set(linux_processor s390x)
set(linux_debian_architecture s390x)
set(linux_tarball_processor s390x)
set(linux_qemu s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu.cmake)
