# Cross-compiles for Windows with Debian's MinGW-w64 compiler for `mingw_arch`, its programs run
# by wine's loader `mingw_wine` (both set by the per-architecture toolchain file that includes this
# one; the tests call the loader directly, there being no /usr/bin/wine without Debian's wine
# package). The posix thread model variant, because GoogleTest needs std::mutex and g++ 12's win32
# model has none; everything is linked statically (see CMAKE_EXE_LINKER_FLAGS_INIT below), so no
# winpthread DLL is needed beside the .exe.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${mingw_arch})
set(CMAKE_C_COMPILER ${mingw_arch}-w64-mingw32-gcc-posix)  # GoogleTest's project also enables C
set(CMAKE_CXX_COMPILER ${mingw_arch}-w64-mingw32-g++-posix)
set(CMAKE_FIND_ROOT_PATH /usr/${mingw_arch}-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Every program one self-contained .exe: no libstdc++, libgcc or winpthread DLL to ship beside it.
# No link time in the PE header either, so that two builds of one commit give the same bytes.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--no-insert-timestamp")
set(CMAKE_RC_COMPILER ${mingw_arch}-w64-mingw32-windres)
set(CMAKE_CROSSCOMPILING_EMULATOR ${mingw_wine})
set(SOMMA_PROCESSOR_FAMILY x86)  # both Windows targets
