# The hardening that Debian builds its packages with, for every program built for Linux: position
# independent executables (so that the program loads at a random address), stack protector and
# stack clash protection, control-flow protection on x86, checked string and memory functions
# (_FORTIFY_SOURCE), and relocations made read-only once resolved, all at start-up (RELRO and
# BIND_NOW). The sanitize and fuzz presets turn it off: the sanitizers put their own checks where
# these go, and _FORTIFY_SOURCE's checked functions slip past AddressSanitizer.
option(SOMMA_HARDENING "Build the Linux programs with Debian's hardening flags" ON)

if(SOMMA_HARDENING AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
  include(CheckPIESupported)
  check_pie_supported(LANGUAGES CXX)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)

  add_compile_options(-fstack-protector-strong -fstack-clash-protection)
  if(SOMMA_PROCESSOR_FAMILY STREQUAL "x86")
    add_compile_options(-fcf-protection)
  endif()

  # _FORTIFY_SOURCE only works when optimising, and warns otherwise, which warnings-as-errors
  # would make a failure: so only where the build optimises, by its type or, with no type
  # (as distributions build), by its flags.
  string(TOUPPER "${CMAKE_BUILD_TYPE}" somma_build_type)
  if(somma_build_type MATCHES "^(RELEASE|RELWITHDEBINFO|MINSIZEREL)$"
     OR (somma_build_type MATCHES "^(|NONE)$" AND CMAKE_CXX_FLAGS MATCHES "(^| )-O([1-3sgz]|fast)?( |$)"))
    add_compile_definitions(_FORTIFY_SOURCE=2)
  endif()

  add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()
