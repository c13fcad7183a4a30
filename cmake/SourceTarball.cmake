# Run by the source_tarball target (cmake -P): makes NAME.tar.gz of the commit checked out in
# SOURCE_DIR, and NAME.tar.gz.sha256, in OUTPUT_DIR. The tarball holds the commit's tracked
# files under the folder NAME and no .git; git archive stamps each with the commit's time and
# writes that time into packaging/commit-time, where a build without the history finds it.
# Byte for byte the same from every clone of one commit: git archive writes a tar of its own,
# and gzip -n leaves out the name and time of the file.
foreach(variable GIT SOURCE_DIR NAME OUTPUT_DIR)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "SourceTarball.cmake needs -D${variable}=...")
  endif()
endforeach()

execute_process(COMMAND ${GIT} status --porcelain --untracked-files=no
                WORKING_DIRECTORY ${SOURCE_DIR} OUTPUT_VARIABLE changes)
if(NOT changes STREQUAL "")
  message(WARNING "Uncommitted changes are left out: the tarball holds the last commit.")
endif()

file(MAKE_DIRECTORY ${OUTPUT_DIR})
set(tarball ${OUTPUT_DIR}/${NAME}.tar.gz)
file(REMOVE ${tarball} ${tarball}.sha256)
execute_process(COMMAND ${GIT} archive --format=tar --prefix=${NAME}/ HEAD
                COMMAND gzip -9 -n
                WORKING_DIRECTORY ${SOURCE_DIR}
                OUTPUT_FILE ${tarball}
                RESULTS_VARIABLE results)
if(NOT results STREQUAL "0;0")
  file(REMOVE ${tarball})
  message(FATAL_ERROR "git archive | gzip failed (${results})")
endif()
file(SHA256 ${tarball} hash)
file(WRITE ${tarball}.sha256 "${hash}  ${NAME}.tar.gz\n")
message(STATUS "Made ${tarball}")
