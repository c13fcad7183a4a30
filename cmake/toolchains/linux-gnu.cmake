# Cross-compiles for Linux on another processor with Debian's cross compiler for the GNU triplet
# `linux_triplet` (g++-<triplet>, its libraries in its own sysroot, /usr/<triplet>), the processor
# being `linux_processor`, as uname -m names it there. Both are set by the per-architecture
# toolchain file that includes this one. Every program is linked statically, so that qemu-user
# runs the tests here without a root file system of that processor; the packages' presets link
# dynamically instead.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${linux_processor})
set(SOMMA_LINUX_TRIPLET ${linux_triplet})
set(CMAKE_C_COMPILER ${linux_triplet}-gcc)  # GoogleTest's project also enables C
set(CMAKE_CXX_COMPILER ${linux_triplet}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${linux_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
