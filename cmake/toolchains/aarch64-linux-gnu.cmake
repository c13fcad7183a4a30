# 64-bit Arm Linux (g++-aarch64-linux-gnu).
set(linux_arch aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu.cmake)
