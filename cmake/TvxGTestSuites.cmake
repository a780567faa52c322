# Registers a gtest executable's tests with ctest, one ctest test per test suite: the suite's
# tests run in one process (`--gtest_filter=<Suite>.*`), in the order gtest runs them. Included by
# ctest before it runs (the file tvx_add_test generates), it lists the executable's tests
# (`--gtest_list_tests`) again whenever the executable or this file is newer than the list.
#
# A ctest test is named `<prefix><executable>.<Suite>` (`test_window.CadSettings`,
# `it_IT.test_sections.SiblingExportFiles`): two executables may hold suites of the same name.
# With `PER <n>` (n > 1) the suites run in groups of n in one process, in the order the
# executable lists them, a ctest test named `<prefix><executable>.<FirstSuite>..<LastSuite>`
# (the sanitizer tree: there a process's start and its leak check at exit cost more than most
# suites); `PER 0` runs every suite of the executable in one process (`<prefix><executable>`).
# A test's COST is its seconds in the table COSTS names (lines "<seconds> <ctest name>", written
# by scripts/test-costs.sh from a run on two cores), or else the number of its tests, so that
# ctest, which has no timings of an earlier run in a fresh build folder and does not use them for
# a test with a COST, starts the longest first and no long test is left to run alone at the end.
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

# tvx_read_test_costs(<table>): _tvx_cost_<ctest name> for each line "<seconds> <name>" of the
# table (none when it is empty or missing; lines starting with # are comments), in the caller.
macro(tvx_read_test_costs table)
  if(NOT "${table}" STREQUAL "" AND EXISTS "${table}")
    file(STRINGS "${table}" _tvx_cost_lines REGEX "^[0-9.]+ [^ ]+$")
    foreach(_tvx_line IN LISTS _tvx_cost_lines)
      string(REGEX MATCH "^([0-9.]+) (.+)$" _ "${_tvx_line}")
      set("_tvx_cost_${CMAKE_MATCH_2}" "${CMAKE_MATCH_1}")
    endforeach()
  endif()
endmacro()

# tvx_gtest_register_suites(EXECUTABLE <path> NAME <name> WORKING_DIRECTORY <dir> OUTPUT <file>
#   TIMEOUT <s> SKIP_CODE <code> DISCOVERY_TIMEOUT <s> RUNS <prefix>=<LC_ALL value> ...
#   [PER <suites a process>] [COSTS <table>] [ALONE <Suite.Test> ...])
# Each ALONE test is a ctest test of its own (`<prefix><executable>.<Suite>.<Test>`), left out of
# its suite's (or group's) run; `<Suite>.*` makes every test of the suite one (long tests, such as
# the seeded walks, that `ctest -j` should spread over the cores); a name the executable does not
# list stops ctest.
function(tvx_gtest_register_suites)
  cmake_parse_arguments(ARG "" "EXECUTABLE;NAME;WORKING_DIRECTORY;OUTPUT;TIMEOUT;SKIP_CODE;DISCOVERY_TIMEOUT;PER;COSTS" "RUNS;ALONE" ${ARGN})
  tvx_read_test_costs("${ARG_COSTS}")
  if(ARG_PER STREQUAL "")
    set(ARG_PER 1)
  endif()
  if(NOT ARG_PER MATCHES "^[0-9]+$")
    message(FATAL_ERROR "PER ${ARG_PER}: the number of suites a process runs (0: all)")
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
  set(alone "")
  set(wholeAlone "")
  foreach(test IN LISTS ARG_ALONE)
    if(test MATCHES "^(.*)\\.\\*$")
      set(whole "${CMAKE_MATCH_1}")
      if(NOT whole IN_LIST suites)
        message(FATAL_ERROR "${ARG_EXECUTABLE} has no suite ${whole} to run its tests alone")
      endif()
      foreach(listed IN LISTS tests)
        # (A disabled test, which gtest runs only when asked, gets no ctest test.)
        if(listed MATCHES "^(.*)\\.[^.]*$" AND CMAKE_MATCH_1 STREQUAL whole AND NOT listed MATCHES "\\.DISABLED_")
          list(APPEND alone "${listed}")
        endif()
      endforeach()
      # Its tests all run alone: the suite has no run of its own.
      list(REMOVE_ITEM suites "${whole}")
      list(APPEND wholeAlone "${whole}")
    elseif(NOT test IN_LIST tests)
      message(FATAL_ERROR "${ARG_EXECUTABLE} has no test ${test} to run alone")
    else()
      list(APPEND alone "${test}")
    endif()
  endforeach()
  set(ARG_ALONE ${alone})

  _tvx_gtest_quote(exe "${ARG_EXECUTABLE}")
  _tvx_gtest_quote(wd "${ARG_WORKING_DIRECTORY}")
  set(script "")
  foreach(run IN LISTS ARG_RUNS)
    string(REGEX MATCH "^([^=]*)=(.*)$" _ "${run}")
    set(prefix "${CMAKE_MATCH_1}")
    set(locale "${CMAKE_MATCH_2}")
    # Entries: <ctest name>|<gtest filter>|<cost>
    set(entries "")
    if(NOT ARG_PER EQUAL 1)
      list(LENGTH suites nsuites)
      set(per ${ARG_PER})
      if(per EQUAL 0)
        set(per ${nsuites})
      endif()
      set(first 0)
      while(first LESS nsuites)
        math(EXPR last "${first} + ${per} - 1")
        if(last GREATER_EQUAL nsuites)
          math(EXPR last "${nsuites} - 1")
        endif()
        set(patterns "")
        set(without "")
        set(count 0)
        foreach(i RANGE ${first} ${last})
          list(GET suites ${i} suite)
          list(APPEND patterns "${suite}.*")
          foreach(test IN LISTS tests)
            if(test MATCHES "^(.*)\\.[^.]*$" AND CMAKE_MATCH_1 STREQUAL suite)
              math(EXPR count "${count} + 1")
            endif()
          endforeach()
          foreach(test IN LISTS ARG_ALONE)
            if(test MATCHES "^(.*)\\.[^.]*$" AND CMAKE_MATCH_1 STREQUAL suite)
              list(APPEND without "${test}")
              list(APPEND entries "${prefix}${ARG_NAME}.${test}|${test}|1")
            endif()
          endforeach()
        endforeach()
        list(JOIN patterns ":" filter)
        if(without)
          list(JOIN without ":" without)
          string(APPEND filter "-${without}")
        endif()
        list(GET suites ${first} from)
        list(GET suites ${last} to)
        if(ARG_PER EQUAL 0)
          set(group "${prefix}${ARG_NAME}")
        elseif(first EQUAL last)
          set(group "${prefix}${ARG_NAME}.${from}")
        else()
          set(group "${prefix}${ARG_NAME}.${from}..${to}")
        endif()
        list(APPEND entries "${group}|${filter}|${count}")
        math(EXPR first "${last} + 1")
      endwhile()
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
    foreach(test IN LISTS ARG_ALONE)
      if(test MATCHES "^(.*)\\.[^.]*$" AND CMAKE_MATCH_1 IN_LIST wholeAlone)
        list(APPEND entries "${prefix}${ARG_NAME}.${test}|${test}|1")
      endif()
    endforeach()
    foreach(entry IN LISTS entries)
      string(REGEX MATCH "^([^|]*)\\|(.*)\\|([0-9]+)$" _ "${entry}")
      set(cost "${CMAKE_MATCH_3}")
      if(DEFINED "_tvx_cost_${CMAKE_MATCH_1}")
        set(cost "${_tvx_cost_${CMAKE_MATCH_1}}")
      endif()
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
