# Linux on one processor, built with Debian's cross compiler for its GNU triplet. The file for
# each architecture (named by its triplet) sets every fact of its target, then includes this one:
#
#   linux_triplet               the GNU triplet: g++-<triplet>, its libraries in /usr/<triplet>
#   linux_processor             the processor as uname -m names it there
#   linux_debian_architecture   Debian's name for it: the .deb's Architecture
#   linux_tarball_processor     the processor in the tarball's name
#   linux_qemu                  qemu-<this>-static runs its programs here
#   linux_multiarch             Debian's name for its library folders, where it is not the triplet
#   linux_processor_family      x86, where the program's search has kernels for the family
#                               (src/arithmetic/search_variants_x86.cpp); else the portable search
#   linux_older_processors      qemu's models of older processors of the architecture that its
#                               tests also run on, where qemu's own model or the machine has more
#                               than the oldest that Debian supports ("default": qemu's own model,
#                               for a native build)
#
# From them, this sets the toolchain and the emulator (qemu-user, called directly: never through a
# binfmt handler), and hands the rest to the build as SOMMA_ variables (cmake/LinuxTarget.cmake).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${linux_processor})
set(CMAKE_C_COMPILER ${linux_triplet}-gcc)  # GoogleTest's project also enables C
set(CMAKE_CXX_COMPILER ${linux_triplet}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${linux_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/qemu-${linux_qemu}-static)

set(SOMMA_LINUX_TRIPLET ${linux_triplet})
set(SOMMA_DEBIAN_ARCHITECTURE ${linux_debian_architecture})
set(SOMMA_TARBALL_PROCESSOR ${linux_tarball_processor})
set(SOMMA_PROCESSOR_FAMILY ${linux_processor_family})
set(SOMMA_OLDER_PROCESSORS ${linux_older_processors})
set(SOMMA_QEMU ${linux_qemu})
