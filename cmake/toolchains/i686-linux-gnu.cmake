# 32-bit x86 Linux (g++-i686-linux-gnu): Debian's i386, whose baseline is the i686, without
# SSE2, for machines whose kernel cannot run 32-bit programs itself as much as for those that can.
set(linux_triplet i686-linux-gnu)
set(linux_processor i686)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu.cmake)
