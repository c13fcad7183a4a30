# 64-bit little-endian MIPS Linux (g++-mips64el-linux-gnuabi64): Debian's mips64el.
set(linux_triplet mips64el-linux-gnuabi64)
set(linux_processor mips64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu.cmake)
