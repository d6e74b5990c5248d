# The Debian package, made by CPack from the install rules: cpack -G DEB in
# the build folder writes versetide_<version>_<arch>.deb. Its description is
# the AppStream metainfo's summary and paragraphs, so the two never drift.
set(VT_PACKAGE_MAINTAINER "Versetide developers <developers@versetide.app>" CACHE STRING
    "Maintainer of the Debian package, \"Name <address>\"")

file(READ "${PROJECT_SOURCE_DIR}/data/${VT_APP_ID}.metainfo.xml.in" metainfo)
string(REGEX MATCH "<summary>([^<]*)</summary>" summary "${metainfo}")
set(summary "${CMAKE_MATCH_1}")
string(REGEX MATCHALL "<p>[^<]*</p>" paragraphs "${metainfo}")

# Words of `text` in lines of at most `width` bytes.
function(vt_wrap out text width)
  string(REGEX REPLACE "[ \t\r\n]+" ";" words "${text}")
  set(lines "")
  set(line "")
  foreach(word IN LISTS words)
    string(LENGTH "${line} ${word}" length)
    if(line STREQUAL "")
      set(line "${word}")
    elseif(length GREATER width)
      string(APPEND lines "${line}\n")
      set(line "${word}")
    else()
      string(APPEND line " ${word}")
    endif()
  endforeach()
  set(${out} "${lines}${line}" PARENT_SCOPE)
endfunction()

# CPack puts the summary above it as the synopsis line.
set(description "")
set(separator "")
foreach(paragraph IN LISTS paragraphs)
  string(REGEX REPLACE "</?p>" "" paragraph "${paragraph}")
  vt_wrap(wrapped "${paragraph}" 78)
  string(APPEND description "${separator}${wrapped}")
  set(separator "\n\n")
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME versetide)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${summary}")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/COPYING")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# A package carries no debugging sections; the build keeps its own.
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VT_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "${description}")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt finds its X11 platform plugin at run time, so no library names it;
# gio opens the playing application from its desktop entry.
set(CPACK_DEBIAN_PACKAGE_DEPENDS qt6-qpa-plugins)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS libglib2.0-bin)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
