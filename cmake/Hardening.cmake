# The hardening that Debian builds its packages with, for every program built for Linux: position
# independent executables (so that the program loads at a random address), stack protector and
# stack clash protection, control-flow protection on x86, checked string and memory functions
# (_FORTIFY_SOURCE), and relocations made read-only once resolved, all at start-up (RELRO and
# BIND_NOW). The Windows programs get what of it MinGW-w64 has: the stack protector and checked
# functions (both from GCC's libssp, linked into the .exe), with the loader's own protections set
# in the PE header, a random address (ASLR, with high-entropy addresses in 64 bits) and data that
# cannot run (DEP). The sanitize and fuzz presets turn it off: the sanitizers put their own checks
# where these go, and _FORTIFY_SOURCE's checked functions slip past AddressSanitizer.
option(SOMMA_HARDENING "Build the programs with Debian's hardening flags, or MinGW-w64's share of them"
       ON)

# _FORTIFY_SOURCE only works when optimising, and warns otherwise, which warnings-as-errors would
# make a failure: so only where the build optimises, by its type or, with no type (as
# distributions build), by its flags.
string(TOUPPER "${CMAKE_BUILD_TYPE}" somma_build_type)
if(somma_build_type MATCHES "^(RELEASE|RELWITHDEBINFO|MINSIZEREL)$"
   OR (somma_build_type MATCHES "^(|NONE)$" AND CMAKE_CXX_FLAGS MATCHES "(^| )-O([1-3sgz]|fast)?( |$)"))
  set(somma_optimising ON)
else()
  set(somma_optimising OFF)
endif()

if(SOMMA_HARDENING AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
  include(CheckPIESupported)
  check_pie_supported(LANGUAGES CXX)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)

  add_compile_options(-fstack-protector-strong -fstack-clash-protection)
  if(SOMMA_PROCESSOR_FAMILY STREQUAL "x86")
    add_compile_options(-fcf-protection)
  endif()
  if(somma_optimising)
    add_compile_definitions(_FORTIFY_SOURCE=2)
  endif()

  add_link_options(LINKER:-z,relro LINKER:-z,now)
elseif(SOMMA_HARDENING AND MINGW)
  # The stack protector's guard and the checked functions are libssp's, which the compiler links
  # (statically, as everything) when it links with the option too. Its guard is seeded through
  # ADVAPI32.dll, one of the DLLs that every Windows has (packaging/check-packages.sh admits it).
  add_compile_options(-fstack-protector-strong)
  add_link_options(-fstack-protector-strong)
  if(somma_optimising)
    add_compile_definitions(_FORTIFY_SOURCE=2)
  endif()
  # binutils sets these by default for Windows; said here, they stay whatever its default.
  add_link_options(LINKER:--dynamicbase LINKER:--nxcompat)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    add_link_options(LINKER:--high-entropy-va)
  endif()
endif()
