# The facts of the Linux target that the build, packaging, the tests and the package checks read:
# Debian's name for its architecture, the tarball's name for its processor, its processor family,
# the older processors its tests also run on and the emulator that runs them, and how to run its
# packaged programs here. A cross build has them from its toolchain file
# (cmake/toolchains/<triplet>.cmake). A native build takes them from the toolchain
# file of the machine's own triplet, read here: each architecture's facts have that one home.
if(NOT CMAKE_CROSSCOMPILING)
  function(somma_read_native_target_facts)
    file(GLOB toolchains ${PROJECT_SOURCE_DIR}/cmake/toolchains/*-linux-*.cmake)
    foreach(toolchain IN LISTS toolchains)
      # The file sets its facts, and the toolchain's variables, in this function's scope alone.
      unset(linux_multiarch)
      unset(linux_processor_family)
      unset(linux_older_processors)
      include(${toolchain})
      if(NOT linux_multiarch)
        set(linux_multiarch ${linux_triplet})
      endif()
      if(linux_multiarch STREQUAL CMAKE_LIBRARY_ARCHITECTURE)
        set(SOMMA_LINUX_TRIPLET ${linux_triplet} PARENT_SCOPE)
        set(SOMMA_DEBIAN_ARCHITECTURE ${linux_debian_architecture} PARENT_SCOPE)
        set(SOMMA_TARBALL_PROCESSOR ${linux_tarball_processor} PARENT_SCOPE)
        set(SOMMA_PROCESSOR_FAMILY ${linux_processor_family} PARENT_SCOPE)
        set(SOMMA_OLDER_PROCESSORS ${linux_older_processors} PARENT_SCOPE)
        set(SOMMA_QEMU ${linux_qemu} PARENT_SCOPE)
        return()
      endif()
    endforeach()
  endfunction()
  somma_read_native_target_facts()
endif()
if(NOT SOMMA_DEBIAN_ARCHITECTURE)
  # Built, but not packaged: no architecture known here has this triplet.
  set(SOMMA_DEBIAN_ARCHITECTURE unknown-${CMAKE_SYSTEM_PROCESSOR})
  set(SOMMA_TARBALL_PROCESSOR ${CMAKE_SYSTEM_PROCESSOR})
endif()

# How the package checks run a packaged program, linked to the target's libraries: here as it is,
# natively; under the emulator, given the cross toolchain's sysroot, otherwise; and also on the
# older processors its toolchain file names.
if(CMAKE_CROSSCOMPILING)
  set(somma_runner "${CMAKE_CROSSCOMPILING_EMULATOR} -L /usr/${SOMMA_LINUX_TRIPLET}")
  set(somma_runners "${somma_runner}")
  foreach(model IN LISTS SOMMA_OLDER_PROCESSORS)
    if(NOT model STREQUAL "default")
      list(APPEND somma_runners "${somma_runner} -cpu ${model}")
    endif()
  endforeach()
else()
  set(somma_runners "")
endif()

# Kept in the build's cache, where packaging/check-packages.sh reads them.
set(SOMMA_DEBIAN_ARCHITECTURE ${SOMMA_DEBIAN_ARCHITECTURE} CACHE INTERNAL
    "The .deb's Architecture, from the target's toolchain file")
set(SOMMA_TARBALL_PROCESSOR ${SOMMA_TARBALL_PROCESSOR} CACHE INTERNAL
    "The processor in the tarball's name, from the target's toolchain file")
set(SOMMA_PROCESSOR_FAMILY "${SOMMA_PROCESSOR_FAMILY}" CACHE INTERNAL
    "The processor family, where the program has kernels for it (x86), from the toolchain file")
set(SOMMA_PACKAGE_RUNNERS "${somma_runners}" CACHE INTERNAL
    "How the package checks run a packaged program here, one command a list item")
