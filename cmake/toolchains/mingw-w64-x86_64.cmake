# 64-bit Windows, whose tests run under wine64.
set(mingw_arch x86_64)
set(mingw_wine /usr/lib/wine/wine64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
