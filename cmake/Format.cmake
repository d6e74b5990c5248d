# The tree's formatting is a rule: `format` rewrites every C++ file in the
# project's style, and the test `format` fails with the files that drift.
# The style is pinned to Debian's clang-format 14: other versions lay out
# some constructs differently.
find_program(VT_CLANG_FORMAT NAMES clang-format-14 clang-format)

if(VT_CLANG_FORMAT)
  set(vt_format_script "${CMAKE_CURRENT_LIST_DIR}/FormatTree.cmake")
  add_custom_target(format
    COMMAND "${CMAKE_COMMAND}" -DCLANG_FORMAT=${VT_CLANG_FORMAT} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DMODE=fix
            -P "${vt_format_script}"
    COMMENT "Formatting the C++ sources"
    VERBATIM)
  if(VT_BUILD_TESTS)
    add_test(NAME format
             COMMAND "${CMAKE_COMMAND}" -DCLANG_FORMAT=${VT_CLANG_FORMAT} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
                     -DMODE=check -P "${vt_format_script}")
    set_tests_properties(format PROPERTIES LABELS format)
  endif()
else()
  message(STATUS "clang-format not found: no format target or check")
endif()
