# 32-bit Arm Linux with soft float (g++-arm-linux-gnueabi): Debian's armel, ARMv5TE.
set(linux_triplet arm-linux-gnueabi)
set(linux_processor armv5tel)
set(linux_debian_architecture armel)
set(linux_tarball_processor armel)
set(linux_qemu arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu.cmake)
