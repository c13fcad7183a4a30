# Run by cpack after it has installed the files to package and before it packs them
# (CPACK_PRE_BUILD_SCRIPTS). The installed files have the permissions the install rules give
# them, but the directories that hold them were made under the umask of whoever builds, which
# the archives would keep: every build of one commit must give the same bytes.
file(GLOB_RECURSE staged LIST_DIRECTORIES TRUE "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(path IN LISTS staged)
  if(IS_DIRECTORY "${path}" AND NOT IS_SYMLINK "${path}")
    file(CHMOD "${path}" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                                               GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  endif()
endforeach()

