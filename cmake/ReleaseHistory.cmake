# The releases as CHANGELOG.md lists them, newest first ("## 1.1.0 - 2026-12-15"): the newest
# must be the version that project() gives, and the Debian changelog of the .deb is made from
# them, an entry a release, as are the releases of the AppStream metadata. Sets
# SOMMA_DEBIAN_CHANGELOG to the file it writes, and SOMMA_METAINFO_RELEASES.

# "Tue, 15 Dec 2026 00:00:00 +0000" for 2026-12-15, as Debian changelogs date their entries.
function(somma_debian_date year month day out)
  # Tomohiko Sakamoto's day of the week, 0 for Sunday.
  set(month_offsets 0 3 2 5 0 3 5 1 4 6 2 4)
  math(EXPR month_index "${month} - 1")
  list(GET month_offsets ${month_index} month_offset)
  set(y ${year})
  if(month LESS 3)
    math(EXPR y "${year} - 1")
  endif()
  math(EXPR weekday "(${y} + ${y} / 4 - ${y} / 100 + ${y} / 400 + ${month_offset} + ${day}) % 7")
  set(weekdays Sun Mon Tue Wed Thu Fri Sat)
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(GET weekdays ${weekday} weekday_name)
  list(GET months ${month_index} month_name)
  if(day LESS 10)
    set(day 0${day})
  endif()
  set(${out} "${weekday_name}, ${day} ${month_name} ${year} 00:00:00 +0000" PARENT_SCOPE)
endfunction()

set(somma_changelog ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${somma_changelog})
file(STRINGS ${somma_changelog} somma_release_headings
     REGEX "^## [0-9]+\\.[0-9]+\\.[0-9]+ - [0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]$")
if(NOT somma_release_headings)
  message(FATAL_ERROR "CHANGELOG.md lists no release (\"## 1.2.3 - YYYY-MM-DD\")")
endif()
list(GET somma_release_headings 0 somma_newest_release)
if(NOT somma_newest_release MATCHES "^## ${PROJECT_VERSION} - ")
  message(FATAL_ERROR "The version is ${PROJECT_VERSION}, but the newest release in CHANGELOG.md "
                      "is \"${somma_newest_release}\": packaging/cut-release.sh bumps both.")
endif()

# Each entry points to CHANGELOG.md, which the package carries beside it. The newest is dated
# with the build's date, later on its day than the releases before it.
set(somma_debian_entries "")
foreach(heading IN LISTS somma_release_headings)
  # Month and day without a leading zero, which math() would not take for a decimal digit.
  string(REGEX MATCH "^## ([0-9.]+) - ([0-9]+)-0?([0-9]+)-0?([0-9]+)$" matched "${heading}")
  set(version ${CMAKE_MATCH_1})
  if(version STREQUAL PROJECT_VERSION)
    set(date ${SOMMA_CHANGELOG_DATE})
  else()
    somma_debian_date(${CMAKE_MATCH_2} ${CMAKE_MATCH_3} ${CMAKE_MATCH_4} date)
  endif()
  string(APPEND somma_debian_entries
         "somma-frazioni (${version}) unstable; urgency=medium\n\n"
         "  * Release ${version}: what changed is in CHANGELOG.md, beside this file.\n\n"
         " -- ${SOMMA_PACKAGE_MAINTAINER}  ${date}\n\n")
endforeach()
string(REGEX REPLACE "\n\n$" "\n" somma_debian_entries "${somma_debian_entries}")

# The same releases for the AppStream metadata, newest first.
set(SOMMA_METAINFO_RELEASES "")
foreach(heading IN LISTS somma_release_headings)
  string(REGEX MATCH "^## ([0-9.]+) - ([0-9-]+)$" matched "${heading}")
  string(APPEND SOMMA_METAINFO_RELEASES
         "    <release version=\"${CMAKE_MATCH_1}\" date=\"${CMAKE_MATCH_2}\"/>\n")
endforeach()
string(REGEX REPLACE "\n$" "" SOMMA_METAINFO_RELEASES "${SOMMA_METAINFO_RELEASES}")
set(SOMMA_DEBIAN_CHANGELOG ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog)
file(CONFIGURE OUTPUT ${SOMMA_DEBIAN_CHANGELOG} CONTENT "${somma_debian_entries}" @ONLY)
