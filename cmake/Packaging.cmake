# What a user installs: the install rules, the Windows .exe's version information and manifest,
# and the packages (a .deb and a .tar.gz on Linux, a .zip on Windows). Everything takes the
# version from project() and the date from the last commit, so that two builds of one commit give
# the same bytes, from a clone or from the source tarball.
include(GNUInstallDirs)

set(SOMMA_AUTHORS "the somma-frazioni authors")
set(SOMMA_COPYRIGHT "Copyright (c) 2026 ${SOMMA_AUTHORS}")
set(SOMMA_DESCRIPTION_IT "Somma di due frazioni nella console")
set(SOMMA_PACKAGE_MAINTAINER "The somma-frazioni authors <somma-frazioni@users.noreply.github.com>"
    CACHE STRING "Name and address that the Debian package gives as its maintainer")

# The one date of a build: SOURCE_DATE_EPOCH when the caller sets it; else the last commit's, in
# a clone; else the same commit's time, written by git archive into packaging/commit-time, in a
# source tarball (a tree without its history, perhaps unpacked inside another repository, whose
# commits are not this tree's); else, in a copy without either, the date of CMakeLists.txt.
set(somma_in_a_clone OFF)
find_package(Git QUIET)
if(Git_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --show-toplevel
                  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                  OUTPUT_VARIABLE somma_git_top OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE somma_git_result ERROR_QUIET)
  if(somma_git_result EQUAL 0 AND somma_git_top STREQUAL PROJECT_SOURCE_DIR)
    set(somma_in_a_clone ON)
  endif()
endif()
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(somma_source_date_epoch $ENV{SOURCE_DATE_EPOCH})
else()
  set(somma_source_date_epoch "")
  if(somma_in_a_clone)
    execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE somma_source_date_epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                    ERROR_QUIET)
  endif()
  if(NOT somma_source_date_epoch MATCHES "^[0-9]+$")
    file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/commit-time somma_source_date_epoch LIMIT_COUNT 1)
  endif()
  if(NOT somma_source_date_epoch MATCHES "^[0-9]+$")
    # A copy of a clone, or a clone where git is not installed: the program builds all the same,
    # and only its packages' dates come from the files as they lie.
    file(TIMESTAMP ${PROJECT_SOURCE_DIR}/CMakeLists.txt somma_source_date_epoch "%s" UTC)
    message(STATUS "No commit time at hand (no git history, no packaging/commit-time written "
                   "by git archive): the packages take the date of CMakeLists.txt.")
  endif()
endif()
# string(TIMESTAMP) reads SOURCE_DATE_EPOCH from the environment instead of the clock.
set(ENV{SOURCE_DATE_EPOCH} ${somma_source_date_epoch})
string(TIMESTAMP SOMMA_RELEASE_DATE "%Y-%m-%d" UTC)
string(TIMESTAMP SOMMA_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)

include(${CMAKE_CURRENT_LIST_DIR}/ReleaseHistory.cmake)

# The source tarball of the commit checked out, which only a clone can make (the package-source
# preset): somma-frazioni-VERSION.tar.gz and its .sha256.
if(somma_in_a_clone)
  set(SOMMA_SOURCE_TARBALL_DIRECTORY ${CMAKE_BINARY_DIR}
      CACHE PATH "Where the source_tarball target writes the source tarball")
  add_custom_target(source_tarball
                    COMMAND ${CMAKE_COMMAND} -DGIT=${GIT_EXECUTABLE}
                            -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
                            -DNAME=somma-frazioni-${PROJECT_VERSION}
                            -DOUTPUT_DIR=${SOMMA_SOURCE_TARBALL_DIRECTORY}
                            -P ${CMAKE_CURRENT_LIST_DIR}/SourceTarball.cmake
                    VERBATIM)
endif()

# Nothing but the program's own code in a release build: no symbols, no debugging information,
# and on Linux, as Debian strips its programs, not the compiler's .comment either.
# (A WebAssembly build keeps no symbols in a release build anyway.)
if(NOT EMSCRIPTEN)
  target_link_options(somma-frazioni PRIVATE $<$<CONFIG:Release>:-s>)
endif()
if(NOT WIN32 AND NOT EMSCRIPTEN AND CMAKE_BUILD_TYPE STREQUAL "Release" AND CMAKE_OBJCOPY)
  add_custom_command(TARGET somma-frazioni POST_BUILD
                     COMMAND ${CMAKE_OBJCOPY} --remove-section=.comment
                             $<TARGET_FILE:somma-frazioni>
                     VERBATIM)
endif()

# Every file and directory installed gets its permissions from here, not from the umask of
# whoever builds: the packages carry them, and must come out the same from every build. CMake
# makes directories under the umask even so, and the packages' are set again before packing
# (CPackStagedPermissions.cmake).
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                                                GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(somma_file_permissions OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
set(somma_program_permissions ${somma_file_permissions} OWNER_EXECUTE GROUP_EXECUTE
                              WORLD_EXECUTE)

if(WIN32)
  # Windows shows the version information in the file's properties; the manifest runs the
  # program as the user who starts it and names the Windows versions it is meant for.
  enable_language(RC)
  set(SOMMA_MANIFEST ${CMAKE_CURRENT_BINARY_DIR}/somma-frazioni.manifest)
  configure_file(packaging/windows/somma-frazioni.manifest.in ${SOMMA_MANIFEST} @ONLY)
  # The program's icon, which Explorer, the taskbar and the shortcuts show (packaging/icons).
  set(SOMMA_ICON ${PROJECT_SOURCE_DIR}/packaging/icons/somma-frazioni.ico)
  configure_file(packaging/windows/somma-frazioni.rc.in somma-frazioni.rc @ONLY)
  target_sources(somma-frazioni PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/somma-frazioni.rc)
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/somma-frazioni.rc PROPERTIES
                              OBJECT_DEPENDS "${SOMMA_MANIFEST};${SOMMA_ICON}")

  # A folder to unzip: the program, a launcher that opens it in a console of the right code
  # page, its licence, the notices of the MinGW-w64 runtime linked into it, and a short guide
  # for Italian users, all with the line ends that Notepad and cmd expect.
  install(TARGETS somma-frazioni RUNTIME DESTINATION . PERMISSIONS ${somma_program_permissions})
  configure_file(LICENSE LICENSE.txt NEWLINE_STYLE CRLF)
  configure_file(packaging/windows/LEGGIMI.txt.in LEGGIMI.txt @ONLY NEWLINE_STYLE CRLF)
  configure_file(packaging/windows/LICENZE-DI-TERZE-PARTI.txt LICENZE-DI-TERZE-PARTI.txt @ONLY
                 NEWLINE_STYLE CRLF)
  configure_file("packaging/windows/Somma frazioni.cmd" "Somma frazioni.cmd" @ONLY
                 NEWLINE_STYLE CRLF)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt ${CMAKE_CURRENT_BINARY_DIR}/LEGGIMI.txt
                ${CMAKE_CURRENT_BINARY_DIR}/LICENZE-DI-TERZE-PARTI.txt
                "${CMAKE_CURRENT_BINARY_DIR}/Somma frazioni.cmd"
          DESTINATION . PERMISSIONS ${somma_file_permissions})

  # The Windows installer, made by cpack beside the zip from the same files, with wixl
  # (cmake/CPackWindowsInstaller.cmake). The UpgradeCode is the program's for ever; the
  # ProductCode follows from it, the version and the processor, the same on every build.
  find_program(SOMMA_WIXL wixl)
  set(SOMMA_MSI_UPGRADE_CODE 4639CD4E-8055-4843-9D85-9B1DE33C7EA1)
  string(UUID SOMMA_MSI_PRODUCT_CODE NAMESPACE ${SOMMA_MSI_UPGRADE_CODE}
         NAME "somma-frazioni ${PROJECT_VERSION} ${CMAKE_SYSTEM_PROCESSOR}" TYPE SHA1 UPPER)
  math(EXPR somma_next_patch "${PROJECT_VERSION_PATCH} + 1")
  set(SOMMA_MSI_NEXT_VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${somma_next_patch})
  if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
    set(SOMMA_MSI_ARCHITECTURE x64)
    set(SOMMA_MSI_PROGRAM_FILES ProgramFiles64Folder)
    set(SOMMA_MSI_WIN64 yes)
  else()
    set(SOMMA_MSI_ARCHITECTURE x86)
    set(SOMMA_MSI_PROGRAM_FILES ProgramFilesFolder)
    set(SOMMA_MSI_WIN64 no)
  endif()
  set(SOMMA_MSI_DESCRIPTOR ${CMAKE_CURRENT_BINARY_DIR}/somma-frazioni.wxs)
  configure_file(packaging/windows/somma-frazioni.wxs.in ${SOMMA_MSI_DESCRIPTOR} @ONLY)
elseif(EMSCRIPTEN)
  # A folder to unzip, or to put on a web server: the page and everything it needs
  # (cmake/Web.cmake), the licence, the notices of the code of others in the page, and a short
  # guide for Italian users.
  install(DIRECTORY ${SOMMA_PAGE_DIR}/ DESTINATION . FILE_PERMISSIONS ${somma_file_permissions})
  configure_file(LICENSE LICENSE.txt NEWLINE_STYLE CRLF)
  configure_file(packaging/web/LEGGIMI.txt.in LEGGIMI.txt @ONLY NEWLINE_STYLE CRLF)
  configure_file(packaging/web/LICENZE-DI-TERZE-PARTI.txt LICENZE-DI-TERZE-PARTI.txt @ONLY
                 NEWLINE_STYLE CRLF)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt ${CMAKE_CURRENT_BINARY_DIR}/LEGGIMI.txt
                ${CMAKE_CURRENT_BINARY_DIR}/LICENZE-DI-TERZE-PARTI.txt
          DESTINATION . PERMISSIONS ${somma_file_permissions})
else()
  # The folder name is spelled out: the project's name has an underscore, the package's a dash.
  # The licence is in the copyright file, as Debian wants it.
  set(somma_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/somma-frazioni)
  install(TARGETS somma-frazioni RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
          PERMISSIONS ${somma_program_permissions} COMPONENT program)
  # Beside the README, a short guide in Italian for those who use the program: the menu entry,
  # luit, the Italian manual, installing and removing.
  configure_file(packaging/linux/LEGGIMI.in LEGGIMI @ONLY)
  install(FILES README.md CHANGELOG.md packaging/debian/copyright
                ${CMAKE_CURRENT_BINARY_DIR}/LEGGIMI
          DESTINATION ${somma_doc_dir} PERMISSIONS ${somma_file_permissions} COMPONENT program)
  # The tarball also shows the licence at its top, where whoever unpacks it looks first. Only
  # there: cmake --install into /usr/local must not leave a LICENSE lying in it.
  install(FILES LICENSE DESTINATION . PERMISSIONS ${somma_file_permissions} COMPONENT licence
          EXCLUDE_FROM_ALL)

  # Manual pages and the Debian changelog, gzipped as Debian wants them: -n leaves out the name
  # and time of the file, which would make every build differ.
  configure_file(packaging/man/somma-frazioni.1.in man/somma-frazioni.1 @ONLY)
  configure_file(packaging/man/it/somma-frazioni.1.in man/it/somma-frazioni.1 @ONLY)
  set(gzipped)
  foreach(file man/somma-frazioni.1 man/it/somma-frazioni.1 debian/changelog)
    set(source ${CMAKE_CURRENT_BINARY_DIR}/${file})
    add_custom_command(OUTPUT ${source}.gz
                       COMMAND gzip -9 -n -c ${source} > ${source}.gz
                       DEPENDS ${source}
                       VERBATIM)
    list(APPEND gzipped ${source}.gz)
  endforeach()
  add_custom_target(gzipped_documents ALL DEPENDS ${gzipped})
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/man/somma-frazioni.1.gz
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 PERMISSIONS ${somma_file_permissions}
          COMPONENT program)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/man/it/somma-frazioni.1.gz
          DESTINATION ${CMAKE_INSTALL_MANDIR}/it/man1 PERMISSIONS ${somma_file_permissions}
          COMPONENT program)
  # The Debian changelog goes into the .deb alone, which Debian policy asks for it: installed
  # anywhere else it would stand where a distribution's own package puts its own. (Its
  # component, deb_only, holds what the .deb alone carries.)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.gz DESTINATION ${somma_doc_dir}
          PERMISSIONS ${somma_file_permissions} COMPONENT deb_only EXCLUDE_FROM_ALL)
  # So does what lintian is told of the package: its menu entry's command, luit, comes from
  # another package.
  install(FILES packaging/debian/lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME somma-frazioni
          PERMISSIONS ${somma_file_permissions} COMPONENT deb_only EXCLUDE_FROM_ALL)

  # The desktop: an entry in the applications menu, which opens a terminal with the program in
  # it, its icon in the hicolor theme at every usual size, and the AppStream metadata that
  # software centres show. All three are named by the application's id, fixed for ever.
  set(somma_desktop_id io.github.somma_frazioni.SommaFrazioni)
  install(FILES packaging/desktop/${somma_desktop_id}.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
          PERMISSIONS ${somma_file_permissions} COMPONENT program)
  install(FILES packaging/icons/${somma_desktop_id}.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
          PERMISSIONS ${somma_file_permissions} COMPONENT program)
  # The sizes are those that packaging/icons/make-icons.sh renders, one folder each.
  file(GLOB somma_icon_sizes RELATIVE ${PROJECT_SOURCE_DIR}/packaging/icons/hicolor
       ${PROJECT_SOURCE_DIR}/packaging/icons/hicolor/*)
  foreach(size IN LISTS somma_icon_sizes)
    install(FILES packaging/icons/hicolor/${size}/apps/${somma_desktop_id}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps
            PERMISSIONS ${somma_file_permissions} COMPONENT program)
  endforeach()
  configure_file(packaging/desktop/${somma_desktop_id}.metainfo.xml.in
                 ${somma_desktop_id}.metainfo.xml @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${somma_desktop_id}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
          PERMISSIONS ${somma_file_permissions} COMPONENT program)
endif()

set(CPACK_PACKAGE_NAME somma-frazioni)
set(CPACK_PACKAGE_VENDOR ${SOMMA_AUTHORS})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "add two fractions at the console, in Italian")
# Lines of under 80 characters: the Debian package shows them as they are.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "somma-frazioni asks, in Italian, for the numerator and the denominator of two\n"
       "fractions and writes their sum over the least common multiple of the\n"
       "denominators, without reducing it. Then it waits for one key press on the\n"
       "terminal's keyboard. It was made for the Windows console and writes its texts\n"
       "in Windows-1252.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_SOURCE_GENERATOR "")
# Each package comes with PACKAGE.sha256, which `sha256sum -c PACKAGE.sha256` checks.
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/CPackStagedPermissions.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/CPackDebianMembers.cmake
                              ${PROJECT_SOURCE_DIR}/cmake/CPackWindowsInstaller.cmake)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME
      somma-frazioni-${PROJECT_VERSION}-windows-${CMAKE_SYSTEM_PROCESSOR})
elseif(EMSCRIPTEN)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME somma-frazioni-${PROJECT_VERSION}-web)
else()
  # The target as Debian names it and as the tarball's name does: cmake/LinuxTarget.cmake.
  set(CPACK_GENERATOR DEB TGZ)
  set(CPACK_PACKAGE_FILE_NAME somma-frazioni-${PROJECT_VERSION}-linux-${SOMMA_TARBALL_PROCESSOR})
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # somma-frazioni_1.1.0_amd64.deb
  # Named here rather than asked of dpkg, which names the build machine's processor.
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${SOMMA_DEBIAN_ARCHITECTURE})
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${SOMMA_PACKAGE_MAINTAINER})
  set(CPACK_DEBIAN_PACKAGE_SECTION math)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # The menu entry runs the program through luit, which shows its Windows-1252 texts on a UTF-8
  # terminal: Debian 12 has it in a package of its own, Ubuntu 22.04 in x11-utils.
  set(somma_debian_depends "luit | x11-utils")
  # dpkg-shlibdeps knows the libraries of the build machine's own architecture only, and the
  # cross toolchains' shlibs files ask for their own glibc whatever a program uses: a program
  # built for another processor gets its Depends from the symbol versions it really uses
  # (worked out at cpack time, in CPackProjectConfig.cmake).
  if(CMAKE_CROSSCOMPILING)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
    set(somma_depends_from_symbol_versions ON)
  else()
    # CPack adds dpkg-shlibdeps's findings to these.
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS ${somma_debian_depends})
    set(somma_depends_from_symbol_versions OFF)
  endif()
endif()

# Read by cpack once for each generator: the build's date for the archives' timestamps (CPack
# reads SOURCE_DATE_EPOCH from its own environment, which this sets however cpack is started),
# what each kind of package holds, and the Depends of a cross-built .deb.
set(SOMMA_PROGRAM_FILE ${CMAKE_CURRENT_BINARY_DIR}/somma-frazioni${CMAKE_EXECUTABLE_SUFFIX})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_BINARY_DIR}/CPackProjectConfig.cmake)
configure_file(cmake/CPackProjectConfig.cmake.in ${CPACK_PROJECT_CONFIG_FILE} @ONLY)
include(CPack)
