# The build the About page names beside the project's version: a packager's
# VT_BUILD_NUMBER, else the commit the source tree stands at (git describe).
# It is written at every build, so a new commit is named without configuring
# again, and rewritten only when it changes. A tree without git names none.
set(VT_BUILD_NUMBER "" CACHE STRING "Build number shown in the settings; empty names the git commit")
find_package(Git QUIET)

set(VT_BUILD_VERSION_HEADER "${VT_GENERATED_DIR}/BuildVersion.h")
add_custom_target(vt_build_version
  COMMAND "${CMAKE_COMMAND}" "-DSOURCE_DIR=${PROJECT_SOURCE_DIR}" "-DGIT=${GIT_EXECUTABLE}"
          "-DBUILD_NUMBER=${VT_BUILD_NUMBER}" "-DOUTPUT=${VT_BUILD_VERSION_HEADER}"
          -P "${PROJECT_SOURCE_DIR}/cmake/WriteBuildVersion.cmake"
  BYPRODUCTS "${VT_BUILD_VERSION_HEADER}"
  VERBATIM)
