# Run by cpack after it has made a package and before it copies it out and writes its checksum
# (CPACK_POST_BUILD_SCRIPTS). CPack makes the three members of a .deb's ar archive (debian-binary,
# control.tar.gz, data.tar.gz) under the umask of whoever builds, and the archive keeps their
# permissions: the .deb is packed again by ar in its deterministic mode, which gives every member
# the same owner, permissions and date, whoever builds and however.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  set(members_dir "${deb}.members")
  file(REMOVE_RECURSE "${members_dir}")
  file(MAKE_DIRECTORY "${members_dir}")
  execute_process(COMMAND "${SOMMA_AR}" t "${deb}" OUTPUT_VARIABLE members
                  RESULT_VARIABLE listed)
  execute_process(COMMAND "${SOMMA_AR}" x "${deb}" WORKING_DIRECTORY "${members_dir}"
                  RESULT_VARIABLE extracted)
  string(REGEX REPLACE "\n$" "" members "${members}")
  string(REPLACE "\n" ";" members "${members}")
  file(REMOVE "${deb}")
  execute_process(COMMAND "${SOMMA_AR}" rcD "${deb}" ${members}
                  WORKING_DIRECTORY "${members_dir}" RESULT_VARIABLE packed)
  if(NOT listed EQUAL 0 OR NOT extracted EQUAL 0 OR NOT packed EQUAL 0)
    message(FATAL_ERROR "${SOMMA_AR} could not pack ${deb} again")
  endif()
  file(REMOVE_RECURSE "${members_dir}")
endforeach()
