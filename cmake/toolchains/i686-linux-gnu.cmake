# 32-bit x86 Linux (g++-i686-linux-gnu), for machines whose kernel cannot run 32-bit programs
# itself as much as for those that can.
set(linux_arch i686)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu.cmake)
