# 32-bit Arm Linux with hard float (g++-arm-linux-gnueabihf): Debian's armhf, ARMv7 and VFPv3,
# what the Raspberry Pi 2 and later run under a 32-bit system.
set(linux_triplet arm-linux-gnueabihf)
set(linux_processor armv7l)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu.cmake)
