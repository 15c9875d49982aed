# Run by CTest when it starts (cmake/WyTestSuites.cmake): adds the tests of one GoogleTest program,
# a test per suite or, with WY_TEST_EACH, a test per test. The list is made from the program's
# --gtest_list_tests and kept in WY_TEST_LIST.

if(NOT EXISTS "${WY_TEST_PROGRAM}")
  # Reported by CTest as a test that could not run.
  add_test("${WY_TEST_AREA}.NOT_BUILT" "${WY_TEST_PROGRAM}")
  return()
endif()

# Made anew when the program, its settings (the file that includes this one) or this script
# changed since.
if(NOT EXISTS "${WY_TEST_LIST}" OR "${WY_TEST_PROGRAM}" IS_NEWER_THAN "${WY_TEST_LIST}"
   OR "${WY_TEST_SETTINGS}" IS_NEWER_THAN "${WY_TEST_LIST}" OR "${CMAKE_CURRENT_LIST_FILE}" IS_NEWER_THAN "${WY_TEST_LIST}")
  execute_process(COMMAND "${WY_TEST_PROGRAM}" --gtest_list_tests
                  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result TIMEOUT 120)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${WY_TEST_PROGRAM} --gtest_list_tests failed (${result}):\n${errors}")
  endif()

  # The listing: "Suite." at the start of a line, then "  Test" lines; either may end in a comment
  # ("  # GetParam() = ..."), which is not part of the name.
  string(REPLACE ";" "\\;" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(suites)
  set(tests)
  set(suite)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "  #.*$" "" line "${line}")
    if(line MATCHES "^([^ ].*)\\.$")
      set(suite "${CMAKE_MATCH_1}")
      list(APPEND suites "${suite}")
    elseif(line MATCHES "^  +([^ ]+)$" AND suite)
      list(APPEND tests "${suite}.${CMAKE_MATCH_1}")
    endif()
  endforeach()

  if(WY_TEST_EACH)
    set(names ${tests})
  else()
    set(names ${suites})
  endif()
  set(text "# Made by cmake/wy_test_suites_list.cmake from ${WY_TEST_PROGRAM} --gtest_list_tests.\n")
  foreach(name IN LISTS names)
    if(WY_TEST_EACH)
      set(test "${name}")
      set(filter "${name}")
    else()
      set(test "${WY_TEST_AREA}.${name}")
      set(filter "${name}.*")
    endif()
    string(APPEND text "add_test([==[${test}]==] [==[${WY_TEST_PROGRAM}]==] [==[--gtest_filter=${filter}]==])\n")
    string(APPEND text "set_tests_properties([==[${test}]==] PROPERTIES LABELS [==[${WY_TEST_AREA}]==]"
                       " ENVIRONMENT [==[${WY_TEST_ENVIRONMENT}]==])\n")
  endforeach()
  # Written whole under another name first, so that a CTest started meanwhile reads the old list
  # or the new one.
  file(WRITE "${WY_TEST_LIST}.new" "${text}")
  file(RENAME "${WY_TEST_LIST}.new" "${WY_TEST_LIST}")
endif()

include("${WY_TEST_LIST}")
