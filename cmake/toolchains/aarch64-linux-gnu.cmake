# 64-bit Arm Linux (g++-aarch64-linux-gnu): Debian's arm64.
set(linux_triplet aarch64-linux-gnu)
set(linux_processor aarch64)
set(linux_debian_architecture arm64)
set(linux_tarball_processor aarch64)
set(linux_qemu aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu.cmake)
