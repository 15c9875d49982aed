# wy_add_test_suites(<target> AREA <area> [EACH_TEST] [ENVIRONMENT <var=value>...])
#
# Registers the GoogleTest program <target> with CTest: one CTest test per test suite, named
# <area>.<suite>, which runs the suite's tests in one process (--gtest_filter=<suite>.*); with
# EACH_TEST, one CTest test per test, named <suite>.<test>, each its own process. Every test gets
# the label <area> and the environment given.
#
# A process per test costs a program's start and, under the sanitizers, its leak check at exit
# (a third of a second or more each): over a thousand small tests, most of a test run. A suite's
# tests share the process and run in the order the program lists them; state that one test leaves
# in the process (the library's settings, an assertion's text) is seen by the next test of its
# suite only. EACH_TEST is for programs whose tests are long (HotSyncs run and killed in other
# processes), so that no CTest test runs for long.
#
# The list is read when CTest starts, from the program itself (--gtest_list_tests), and kept
# beside it until the program or these settings change: nothing runs the program while it is built.
function(wy_add_test_suites target)
  cmake_parse_arguments(arg "EACH_TEST" "AREA" "ENVIRONMENT" ${ARGN})
  set(base ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites)
  file(GENERATE OUTPUT ${base}_include.cmake CONTENT
"set(WY_TEST_PROGRAM \"$<TARGET_FILE:${target}>\")
set(WY_TEST_AREA \"${arg_AREA}\")
set(WY_TEST_EACH \"${arg_EACH_TEST}\")
set(WY_TEST_ENVIRONMENT \"${arg_ENVIRONMENT}\")
set(WY_TEST_LIST \"${base}_list.cmake\")
set(WY_TEST_SETTINGS \"${base}_include.cmake\")
include(\"${CMAKE_CURRENT_FUNCTION_LIST_DIR}/wy_test_suites_list.cmake\")
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${base}_include.cmake)
endfunction()
