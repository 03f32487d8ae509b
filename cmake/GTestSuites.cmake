# Runs when CTest reads the test list. Makes two kinds of CTest test of a test executable:
# - groups "<label>/<n>" (labelled <label>): runs of `<exe> --gtest_filter=<Suite>.*:<Suite>.*:...` over
#   neighbouring suites of about SUITES_GROUP_CASES cases together, so that the whole run starts few
#   processes (a sanitized process takes a few tenths of a second to start and end, the window tests
#   start a display server each) while several cores still share the work;
# - one test per GoogleTest suite, "<Suite>.*" running `<exe> --gtest_filter=<Suite>.*` (labelled <label>
#   and "suite"), for running one suite on its own; typed suites ("Suite/0", "Suite/1", ...) form one
#   test "<Suite>/*".
# The test preset leaves out the tests labelled "suite", the suite and tsan presets run only those.
#
# Expects: SUITES_EXE, SUITES_WORKDIR, SUITES_LIST (the cached listing and tests), SUITES_LABEL,
# SUITES_ENV, SUITES_ENV_MODIFICATION, SUITES_TIMEOUT (seconds a single case may take), SUITES_TIMEOUT_CAP,
# SUITES_GROUP_CASES; optionally SUITES_LISTING, the executable's --gtest_list_tests output written at build
# time.

if(NOT EXISTS "${SUITES_EXE}")
  add_test("${SUITES_LABEL}_NOT_BUILT" "${SUITES_EXE}")
  return()
endif()

# The listing is made again when the executable, this file or the settings that include it (the
# environment, timeouts) changed since.
if(NOT EXISTS "${SUITES_LIST}" OR "${SUITES_EXE}" IS_NEWER_THAN "${SUITES_LIST}"
   OR "${CMAKE_CURRENT_LIST_FILE}" IS_NEWER_THAN "${SUITES_LIST}"
   OR "${CMAKE_PARENT_LIST_FILE}" IS_NEWER_THAN "${SUITES_LIST}")
  # The listing the build wrote when it linked the executable; else the executable lists its tests now.
  if(DEFINED SUITES_LISTING AND EXISTS "${SUITES_LISTING}" AND NOT "${SUITES_EXE}" IS_NEWER_THAN "${SUITES_LISTING}")
    file(READ "${SUITES_LISTING}" listing)
    set(listing_result 0)
  else()
    execute_process(
      COMMAND "${SUITES_EXE}" --gtest_list_tests
      WORKING_DIRECTORY "${SUITES_WORKDIR}"
      TIMEOUT 60
      OUTPUT_VARIABLE listing
      ERROR_VARIABLE listing_error
      RESULT_VARIABLE listing_result)
  endif()
  if(NOT listing_result EQUAL 0)
    message(WARNING "Could not list the tests of ${SUITES_EXE}: ${listing_result}\n${listing_error}")
    add_test("${SUITES_LABEL}_NOT_LISTED" "${SUITES_EXE}" --gtest_list_tests)
    return()
  endif()

  # Suites in the order listed, each with its number of cases.
  set(groups)
  string(REPLACE ";" "\\;" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(current "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE " *#.*$" "" line "${line}")
    if(line STREQUAL "")
      continue()
    endif()
    if(line MATCHES "^ ")
      if(NOT current STREQUAL "")
        math(EXPR "count_${current}" "${count_${current}} + 1")
      endif()
      continue()
    endif()
    # A suite line: "Suite." or "Prefix/Suite." or "Suite/<n>." for a typed suite.
    string(REGEX REPLACE "\\.$" "" suite "${line}")
    if(suite MATCHES "^(.+)/[0-9]+$")
      set(name "${CMAKE_MATCH_1}/*")
      string(MAKE_C_IDENTIFIER "typed_${CMAKE_MATCH_1}" current)
    else()
      set(name "${suite}.*")
      string(MAKE_C_IDENTIFIER "suite_${suite}" current)
    endif()
    if(NOT DEFINED "name_${current}")
      set("name_${current}" "${name}")
      set("count_${current}" 0)
      list(APPEND groups "${current}")
    endif()
  endforeach()

  # A hang fails the test instead of holding the run: a test of n cases gets one case's time and a
  # minute for each further case, up to the cap.
  function(suites_timeout cases result)
    math(EXPR timeout "${SUITES_TIMEOUT} + 60 * (${cases} - 1)")
    if(timeout GREATER SUITES_TIMEOUT_CAP)
      set(timeout ${SUITES_TIMEOUT_CAP})
    endif()
    set(${result} ${timeout} PARENT_SCOPE)
  endfunction()
  # Each test runs in a folder of its own: files a test leaves in the current folder (logs, settings,
  # remembered servers) are never shared by two tests that CTest runs at the same time.
  function(suites_test name filter workdir labels cases)
    suites_timeout(${cases} timeout)
    string(APPEND out "file(MAKE_DIRECTORY [=[${workdir}]=])\n")
    string(APPEND out "add_test([=[${name}]=] [=[${SUITES_EXE}]=] [=[--gtest_filter=${filter}]=])\n")
    string(APPEND out "set_tests_properties([=[${name}]=] PROPERTIES WORKING_DIRECTORY [=[${workdir}]=]"
                      " LABELS [=[${labels}]=] TIMEOUT ${timeout} ENVIRONMENT [=[${SUITES_ENV}]=]"
                      " ENVIRONMENT_MODIFICATION [=[${SUITES_ENV_MODIFICATION}]=])\n")
    set(out "${out}" PARENT_SCOPE)
  endfunction()

  set(out "")
  foreach(group IN LISTS groups)
    suites_test("${name_${group}}" "${name_${group}}" "${SUITES_WORKDIR}/${group}" "${SUITES_LABEL};suite"
                ${count_${group}})
  endforeach()

  # The groups: neighbouring suites (those of one source file stay together) up to the case budget;
  # a larger suite forms a group of its own.
  set(number 0)
  set(filter "")
  set(cases 0)
  macro(suites_flush_group)
    if(NOT filter STREQUAL "")
      math(EXPR number "${number} + 1")
      list(JOIN filter ":" joined)
      suites_test("${SUITES_LABEL}/${number}" "${joined}" "${SUITES_WORKDIR}/group_${SUITES_LABEL}_${number}"
                  "${SUITES_LABEL}" ${cases})
      set(filter "")
      set(cases 0)
    endif()
  endmacro()
  foreach(group IN LISTS groups)
    math(EXPR together "${cases} + ${count_${group}}")
    if(together GREATER SUITES_GROUP_CASES)
      suites_flush_group()
    endif()
    list(APPEND filter "${name_${group}}")
    math(EXPR cases "${cases} + ${count_${group}}")
  endforeach()
  suites_flush_group()
  file(WRITE "${SUITES_LIST}" "${out}")
endif()

include("${SUITES_LIST}")
