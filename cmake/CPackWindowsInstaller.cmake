# Run by cpack after it has made the Windows zip and before it copies it out
# (CPACK_POST_BUILD_SCRIPTS): the Windows installer, made with wixl from the files that cpack
# staged for the zip, and its checksum, written beside the zip into the output folder
# (cpack's own generators have no wixl).
#
# wixl draws a new PackageCode, and stamps the time, into the installer's summary information
# on every build: two builds of one commit differ there alone, and are compared by their
# tables and the files they hold instead (packaging/check-packages.sh --compare).
if(NOT CPACK_GENERATOR STREQUAL "ZIP" OR SOMMA_MSI_DESCRIPTOR STREQUAL "")
  return()
endif()
if(NOT SOMMA_WIXL)
  message(WARNING "No wixl (Debian package wixl): the zip is made, the installer is not.")
  return()
endif()
# wixl finds files by paths relative to where it runs: it runs beside the staged folder, with
# the icon copied there.
set(installer ${CPACK_PACKAGE_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}.msi)
get_filename_component(staged_parent ${CPACK_TEMPORARY_INSTALL_DIRECTORY} DIRECTORY)
get_filename_component(staged_name ${CPACK_TEMPORARY_INSTALL_DIRECTORY} NAME)
file(COPY ${SOMMA_ICON} DESTINATION ${staged_parent})
execute_process(COMMAND "${SOMMA_WIXL}" --arch ${SOMMA_MSI_ARCHITECTURE}
                        --define SourceDir=${staged_name}
                        --define Version=${CPACK_PACKAGE_VERSION}
                        --define NextVersion=${SOMMA_MSI_NEXT_VERSION}
                        --define ProductCode=${SOMMA_MSI_PRODUCT_CODE}
                        --output ${installer} ${SOMMA_MSI_DESCRIPTOR}
                WORKING_DIRECTORY ${staged_parent}
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "wixl could not make ${installer}")
endif()
file(SHA256 ${installer} hash)
file(WRITE ${installer}.sha256 "${hash}  ${CPACK_PACKAGE_FILE_NAME}.msi\n")
message(STATUS "- package: ${installer} generated.")
