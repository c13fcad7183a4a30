# 32-bit x86 Linux (g++-i686-linux-gnu): Debian's i386, whose baseline is the i686, without
# SSE2, for machines whose kernel cannot run 32-bit programs itself as much as for those that can.
set(linux_triplet i686-linux-gnu)
set(linux_processor i686)
set(linux_debian_architecture i386)
set(linux_tarball_processor i686)
set(linux_qemu i386)
set(linux_multiarch i386-linux-gnu)  # Debian's name for its library folders
set(linux_processor_family x86)
set(linux_older_processors pentium2)  # an i686 without SSE2: qemu's default has more
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu.cmake)
