# Every binary the unit-labelled tests run, and what they need to run. The sanitizer build names
# this target, so it skips the program, the end-to-end suites and the tools it never runs; a unit
# suite left out of it fails there as a missing executable, never silently.
add_custom_target(lumiwand_unit_suites)

# lumiwand_add_test(NAME name SOURCES ... LIBS ... [LABELS ...])
# A GoogleTest executable whose cases CTest discovers when the tests run.
function(lumiwand_add_test)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest_main lumiwand_warnings)
  target_include_directories(${ARG_NAME} PRIVATE ${PROJECT_SOURCE_DIR})
  if(NOT ARG_LABELS)
    set(ARG_LABELS unit)
  endif()
  if("unit" IN_LIST ARG_LABELS)
    add_dependencies(lumiwand_unit_suites ${ARG_NAME})
  endif()
  gtest_discover_tests(${ARG_NAME}
    DISCOVERY_MODE PRE_TEST
    TEST_PREFIX "${ARG_NAME}."
    PROPERTIES LABELS "${ARG_LABELS}"
    EXTRA_ARGS --gtest_color=no)
endfunction()
