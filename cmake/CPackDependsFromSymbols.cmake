# Included by cpack for a .deb built for another processor, whose libraries dpkg-shlibdeps does
# not know: sets CPACK_DEBIAN_PACKAGE_DEPENDS from the symbol versions that the program
# (SOMMA_PROGRAM_FILE, read with SOMMA_OBJDUMP) asks of each library, each at the oldest version
# of the library's Debian package that has them, as dpkg-shlibdeps would have it:
#   - glibc's GLIBC_2.N is in libc6 from 2.N on;
#   - libgcc's GCC_X.Y.Z is in libgcc-s1 from X.Y on;
#   - libstdc++'s GLIBCXX_ and CXXABI_ versions are looked up in the libstdc++6 symbols file of
#     the build machine, which dpkg-shlibdeps reads for the machine's own programs: a version
#     names the same interfaces on every processor.
# The cross toolchains' own shlibs files would ask for their glibc, 2.36, whatever is used.
execute_process(COMMAND "${SOMMA_OBJDUMP}" --dynamic-syms "${SOMMA_PROGRAM_FILE}"
                OUTPUT_VARIABLE symbols RESULT_VARIABLE objdump_result)
if(NOT objdump_result EQUAL 0)
  message(FATAL_ERROR "${SOMMA_OBJDUMP} could not read ${SOMMA_PROGRAM_FILE}")
endif()
string(REGEX MATCHALL "(GLIBC|GLIBCXX|CXXABI|GCC)_[0-9][0-9.]*[0-9]" versions "${symbols}")
list(REMOVE_DUPLICATES versions)

execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE build_architecture
                OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND dpkg-query --control-path libstdc++6:${build_architecture} symbols
                OUTPUT_VARIABLE libstdcxx_symbols_file OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE query_result)
if(NOT query_result EQUAL 0 OR NOT EXISTS "${libstdcxx_symbols_file}")
  message(FATAL_ERROR "No symbols file of libstdc++6:${build_architecture} on this machine")
endif()
file(STRINGS "${libstdcxx_symbols_file}" libstdcxx_versions
     REGEX "^ (GLIBCXX|CXXABI)_[0-9.]+@(GLIBCXX|CXXABI)_[0-9.]+ ")

set(libc6 0)
set(libgcc_s1 0)
set(libstdcxx6 0)
foreach(version IN LISTS versions)
  if(version MATCHES "^GLIBC_(.+)$")
    set(needed ${CMAKE_MATCH_1})
    set(package libc6)
  elseif(version MATCHES "^GCC_([0-9]+\\.[0-9]+)")
    set(needed ${CMAKE_MATCH_1})
    set(package libgcc_s1)
  else()
    string(REPLACE "." "\\." pattern "${version}")
    set(line ${libstdcxx_versions})
    list(FILTER line INCLUDE REGEX "^ ${pattern}@${pattern} ")
    if(NOT line MATCHES "^ [^ ]+ ([^ ]+)$")
      message(FATAL_ERROR "${version} is not in ${libstdcxx_symbols_file}")
    endif()
    set(needed ${CMAKE_MATCH_1})
    set(package libstdcxx6)
  endif()
  if(needed VERSION_GREATER ${package})
    set(${package} ${needed})
  endif()
endforeach()

if(libc6 STREQUAL "0")
  message(FATAL_ERROR "${SOMMA_PROGRAM_FILE} asks nothing of glibc: is it linked statically?")
endif()
set(depends "libc6 (>= ${libc6})")
if(NOT libgcc_s1 STREQUAL "0")
  string(APPEND depends ", libgcc-s1 (>= ${libgcc_s1})")
endif()
if(NOT libstdcxx6 STREQUAL "0")
  string(APPEND depends ", libstdc++6 (>= ${libstdcxx6})")
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${depends}")
