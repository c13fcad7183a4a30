# Cross-compiles for Linux on another processor with Debian's cross compiler for `linux_arch`
# (set by the per-architecture toolchain file that includes this one), its libraries taken from
# the compiler's own sysroot. Every program is linked statically, so that qemu-user runs the
# tests here without a root file system of that processor; the packages' presets link glibc
# dynamically instead.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${linux_arch})
set(CMAKE_C_COMPILER ${linux_arch}-linux-gnu-gcc)  # GoogleTest's project also enables C
set(CMAKE_CXX_COMPILER ${linux_arch}-linux-gnu-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${linux_arch}-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
