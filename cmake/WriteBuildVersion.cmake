# cmake -DSOURCE_DIR=<tree> -DGIT=<git or empty> -DBUILD_NUMBER=<given or
# empty> -DOUTPUT=<header> -P WriteBuildVersion.cmake
# Writes VT_BUILD_NUMBER into the header, touching it only when it changes.
set(build "${BUILD_NUMBER}")
if(build STREQUAL "" AND GIT)
  # Only the tree's own repository: a source archive unpacked inside some
  # other repository must not take that one's commit.
  execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" rev-parse --show-toplevel
                  OUTPUT_VARIABLE top RESULT_VARIABLE status OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(status EQUAL 0)
    file(REAL_PATH "${top}" top)
    file(REAL_PATH "${SOURCE_DIR}" source)
  endif()
  if(status EQUAL 0 AND top STREQUAL source)
    execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" describe --tags --always --dirty
                    OUTPUT_VARIABLE described RESULT_VARIABLE status OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(status EQUAL 0)
      set(build "${described}")
    endif()
  endif()
endif()
string(REPLACE "\\" "\\\\" build "${build}")
string(REPLACE "\"" "\\\"" build "${build}")
set(content "#pragma once\n\n// Written by the build; empty when the build has no number.\n#define VT_BUILD_NUMBER \"${build}\"\n")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" previous)
endif()
if(NOT previous STREQUAL content)
  file(WRITE "${OUTPUT}" "${content}")
endif()
