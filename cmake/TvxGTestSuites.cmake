# Registers a gtest executable's tests with ctest, one ctest test per test suite: the suite's
# tests run in one process (`--gtest_filter=<Suite>.*`), in the order gtest runs them. Included by
# ctest before it runs (the file tvx_add_test generates), it lists the executable's tests
# (`--gtest_list_tests`) again whenever the executable or this file is newer than the list.
#
# A ctest test is named `<prefix><executable>.<Suite>` (`test_window.CadSettings`,
# `it_IT.test_sections.SiblingExportFiles`): two executables may hold suites of the same name.
# With `PER executable` every suite of the executable runs in one process instead, a ctest test
# named `<prefix><executable>` (the sanitizer tree: there a process's start and its leak check
# at exit cost more than most suites); its COST is its number of tests, so that ctest, without
# the timings of an earlier run, starts the largest executables first.
# The test main exits with TVX_TEST_SKIP_CODE when every test it ran skipped itself, so a suite
# skipped as a whole shows as skipped; a suite where only some tests skip passes and names the
# skipped ones in its output. A failure is never taken for a skip.

cmake_minimum_required(VERSION 3.25)

function(_tvx_gtest_quote out value)
  # Bracket quoting that survives any text in a suite name or an argument.
  set(eq "=")
  while(value MATCHES "\\]${eq}\\]")
    string(APPEND eq "=")
  endwhile()
  set(${out} "[${eq}[${value}]${eq}]" PARENT_SCOPE)
endfunction()

# tvx_gtest_register_suites(EXECUTABLE <path> NAME <name> WORKING_DIRECTORY <dir> OUTPUT <file>
#   TIMEOUT <s> SKIP_CODE <code> DISCOVERY_TIMEOUT <s> RUNS <prefix>=<LC_ALL value> ...
#   [PER suite|executable] [ALONE <Suite.Test> ...])
# Each ALONE test is a ctest test of its own (`<prefix><executable>.<Suite>.<Test>`), left out of
# its suite's (or executable's) run; a name the executable does not list stops ctest.
function(tvx_gtest_register_suites)
  cmake_parse_arguments(ARG "" "EXECUTABLE;NAME;WORKING_DIRECTORY;OUTPUT;TIMEOUT;SKIP_CODE;DISCOVERY_TIMEOUT;PER" "RUNS;ALONE" ${ARGN})
  if(NOT ARG_PER)
    set(ARG_PER suite)
  endif()
  if(NOT ARG_PER MATCHES "^(suite|executable)$")
    message(FATAL_ERROR "PER ${ARG_PER}: one ctest test per suite or per executable")
  endif()
  execute_process(
    COMMAND "${ARG_EXECUTABLE}" --gtest_list_tests
    WORKING_DIRECTORY "${ARG_WORKING_DIRECTORY}"
    TIMEOUT ${ARG_DISCOVERY_TIMEOUT}
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE errors
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "Listing the tests of ${ARG_EXECUTABLE} failed (${result}):\n${listing}\n${errors}")
  endif()

  # A suite is a line that does not start with a blank and ends with "." (a typed suite adds
  # "  # TypeParam = ..."); its tests are the indented lines below it.
  set(suites "")
  set(tests "")
  set(suite "")
  string(REPLACE ";" "\\;" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.( +#.*)?$")
      set(suite "${CMAKE_MATCH_1}")
      list(APPEND suites "${suite}")
    elseif(suite AND line MATCHES "^  ([A-Za-z0-9_/]+)( +#.*)?$")
      list(APPEND tests "${suite}.${CMAKE_MATCH_1}")
    endif()
  endforeach()
  if(NOT suites)
    message(FATAL_ERROR "${ARG_EXECUTABLE} lists no test suite:\n${listing}")
  endif()
  foreach(test IN LISTS ARG_ALONE)
    if(NOT test IN_LIST tests)
      message(FATAL_ERROR "${ARG_EXECUTABLE} has no test ${test} to run alone")
    endif()
  endforeach()

  _tvx_gtest_quote(exe "${ARG_EXECUTABLE}")
  _tvx_gtest_quote(wd "${ARG_WORKING_DIRECTORY}")
  set(script "")
  foreach(run IN LISTS ARG_RUNS)
    string(REGEX MATCH "^([^=]*)=(.*)$" _ "${run}")
    set(prefix "${CMAKE_MATCH_1}")
    set(locale "${CMAKE_MATCH_2}")
    # Entries: <ctest name>|<gtest filter>|<cost>
    set(entries "")
    if(ARG_PER STREQUAL "executable")
      set(filter "*")
      foreach(test IN LISTS ARG_ALONE)
        list(APPEND entries "${prefix}${ARG_NAME}.${test}|${test}|1")
      endforeach()
      if(ARG_ALONE)
        list(JOIN ARG_ALONE ":" without)
        string(APPEND filter "-${without}")
      endif()
      list(LENGTH tests count)
      list(APPEND entries "${prefix}${ARG_NAME}|${filter}|${count}")
    else()
      foreach(suite IN LISTS suites)
        set(without "")
        foreach(test IN LISTS ARG_ALONE)
          if(test MATCHES "^(.*)\\.[^.]*$" AND CMAKE_MATCH_1 STREQUAL suite)
            list(APPEND without "${test}")
            list(APPEND entries "${prefix}${ARG_NAME}.${test}|${test}|0")
          endif()
        endforeach()
        set(filter "${suite}.*")
        if(without)
          list(JOIN without ":" without)
          string(APPEND filter "-${without}")
        endif()
        list(APPEND entries "${prefix}${ARG_NAME}.${suite}|${filter}|0")
      endforeach()
    endif()
    foreach(entry IN LISTS entries)
      string(REGEX MATCH "^([^|]*)\\|(.*)\\|([0-9]+)$" _ "${entry}")
      set(cost "${CMAKE_MATCH_3}")
      _tvx_gtest_quote(name "${CMAKE_MATCH_1}")
      _tvx_gtest_quote(filter "--gtest_filter=${CMAKE_MATCH_2}")
      string(APPEND script
        "add_test(${name} ${exe} ${filter})\n"
        "set_tests_properties(${name} PROPERTIES WORKING_DIRECTORY ${wd}"
        " ENVIRONMENT \"LC_ALL=${locale};TVX_TEST_SKIP_CODE=${ARG_SKIP_CODE}\""
        " SKIP_RETURN_CODE ${ARG_SKIP_CODE} TIMEOUT ${ARG_TIMEOUT} LABELS ${ARG_NAME}")
      if(cost GREATER 0)
        string(APPEND script " COST ${cost}")
      endif()
      string(APPEND script ")\n")
    endforeach()
  endforeach()
  file(WRITE "${ARG_OUTPUT}" "${script}")
endfunction()
