# cmake -DCLANG_FORMAT=<program> -DSOURCE_DIR=<tree> -DMODE=fix|check -P FormatTree.cmake
# Globbed when it runs, so a file added since the last configure is covered too.
file(GLOB_RECURSE files LIST_DIRECTORIES false
     "${SOURCE_DIR}/src/*.cpp" "${SOURCE_DIR}/src/*.h"
     "${SOURCE_DIR}/tests/*.cpp" "${SOURCE_DIR}/tests/*.h"
     "${SOURCE_DIR}/bench/*.cpp" "${SOURCE_DIR}/bench/*.h")
list(SORT files)

if(MODE STREQUAL "fix")
  execute_process(COMMAND "${CLANG_FORMAT}" -i --style=file ${files} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "clang-format failed (${status})")
  endif()
  return()
endif()

execute_process(COMMAND "${CLANG_FORMAT}" --dry-run --style=file ${files}
                RESULT_VARIABLE status ERROR_VARIABLE report OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "clang-format failed (${status}):\n${report}")
endif()

# Every drifting place is reported as "<file>:<line>:<column>: warning: ...".
string(REGEX MATCHALL "[^\n]+:[0-9]+:[0-9]+: warning:" places "${report}")
set(drifting "")
foreach(place IN LISTS places)
  string(REGEX REPLACE ":[0-9]+:[0-9]+: warning:$" "" file "${place}")
  file(RELATIVE_PATH file "${SOURCE_DIR}" "${file}")
  list(APPEND drifting "${file}")
endforeach()
list(REMOVE_DUPLICATES drifting)

if(drifting)
  list(LENGTH drifting count)
  list(JOIN drifting "\n  " listed)
  message(FATAL_ERROR "${count} files differ from .clang-format (run `cmake --build <build> --target format`):\n  ${listed}")
endif()
