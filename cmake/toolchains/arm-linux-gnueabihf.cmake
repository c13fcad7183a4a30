# 32-bit Arm Linux with hard float (g++-arm-linux-gnueabihf): Debian's armhf, ARMv7 and VFPv3,
# what the Raspberry Pi 2 and later run under a 32-bit system.
set(linux_triplet arm-linux-gnueabihf)
set(linux_processor armv7l)
set(linux_debian_architecture armhf)
set(linux_tarball_processor armhf)
set(linux_qemu arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu.cmake)
