# The 32-bit Windows console target, whose tests run under 32-bit wine.
set(mingw_arch i686)
set(mingw_wine /usr/lib/wine/wine)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
