# 64-bit little-endian MIPS Linux (g++-mips64el-linux-gnuabi64): Debian's mips64el.
set(linux_triplet mips64el-linux-gnuabi64)
set(linux_processor mips64)
set(linux_debian_architecture mips64el)
set(linux_tarball_processor mips64el)
set(linux_qemu mips64el)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu.cmake)
