# Every architecture is its toolchain file (cmake/toolchains/), and every toolchain file has its
# presets, named by one rule:
#
#   linux-<processor>     a Linux architecture, by the processor in its tarball's name (the
#                         file's linux_tarball_processor): linux-aarch64, linux-ppc64le, ...
#   package-linux-<...>   its packages, where it is packaged, by the same name
#   windows-<processor>   a Windows one, by its MinGW-w64 processor (mingw_arch)
#
# each with a configure, a build, a test and a workflow preset of that name (the package presets
# with configure, build, package and workflow). Checked at every configure, so that a toolchain
# file without its presets, or a preset whose toolchain file is gone, fails with a line naming
# it. Excepted: the shared files that the others include (linux-gnu.cmake, mingw-w64.cmake) and
# the native build's x86_64-linux-gnu.cmake, whose facts a native amd64 build reads.
function(somma_check_architecture_presets)
  set(shared linux-gnu.cmake mingw-w64.cmake x86_64-linux-gnu.cmake)
  # Every preset of every kind, by name, and the toolchain file of each configure preset.
  set(preset_names "")
  set(toolchains_named "")
  file(GLOB preset_files ${PROJECT_SOURCE_DIR}/cmake/presets/*.json)
  foreach(preset_file IN LISTS preset_files)
    file(READ ${preset_file} presets)
    foreach(kind configurePresets buildPresets testPresets workflowPresets)
      string(JSON count ERROR_VARIABLE missing LENGTH "${presets}" ${kind})
      if(missing)
        continue()
      endif()
      math(EXPR last "${count} - 1")
      foreach(i RANGE ${last})
        string(JSON name GET "${presets}" ${kind} ${i} name)
        list(APPEND preset_names "${kind}:${name}")
        if(kind STREQUAL "configurePresets")
          string(JSON toolchain ERROR_VARIABLE none GET "${presets}" ${kind} ${i} toolchainFile)
          if(NOT none)
            string(REPLACE "\${sourceDir}" "${PROJECT_SOURCE_DIR}" toolchain "${toolchain}")
            if(NOT EXISTS "${toolchain}")
              message(FATAL_ERROR "The preset ${name} (${preset_file}) names the toolchain file "
                                  "${toolchain}, which is not there.")
            endif()
          endif()
        endif()
      endforeach()
    endforeach()
  endforeach()

  file(GLOB toolchain_files ${PROJECT_SOURCE_DIR}/cmake/toolchains/*.cmake)
  foreach(toolchain_file IN LISTS toolchain_files)
    get_filename_component(file_name ${toolchain_file} NAME)
    if(file_name IN_LIST shared)
      continue()
    endif()
    somma_preset_name_of(${toolchain_file} expected)
    foreach(kind configurePresets buildPresets testPresets workflowPresets)
      if(NOT "${kind}:${expected}" IN_LIST preset_names)
        message(FATAL_ERROR "cmake/toolchains/${file_name} has no ${kind} entry named "
                            "${expected} in cmake/presets/: every architecture has its presets "
                            "(cmake/ArchitecturePresets.cmake says how they are named).")
      endif()
    endforeach()
  endforeach()
endfunction()

# The name of the presets of `toolchain_file`'s architecture, by the rule above, from the facts
# the file sets (read here, in this function's scope alone).
function(somma_preset_name_of toolchain_file result)
  unset(linux_tarball_processor)
  unset(mingw_arch)
  include(${toolchain_file})
  if(linux_tarball_processor)
    set(${result} linux-${linux_tarball_processor} PARENT_SCOPE)
  elseif(mingw_arch)
    set(${result} windows-${mingw_arch} PARENT_SCOPE)
  else()
    message(FATAL_ERROR "${toolchain_file} names no linux_tarball_processor nor mingw_arch: its "
                        "presets cannot be named.")
  endif()
endfunction()

somma_check_architecture_presets()
