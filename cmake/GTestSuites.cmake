# Runs when CTest reads the test list: makes one CTest test per GoogleTest suite of a test executable,
# named "<Suite>.*" and running `<exe> --gtest_filter=<Suite>.*`, so that a suite's cases share one
# process (a sanitized process takes a few tenths of a second to start and end).
# Typed suites ("Suite/0", "Suite/1", ...) form one test "<Suite>/*".
#
# Expects: SUITES_EXE, SUITES_WORKDIR, SUITES_LIST (the cached listing and tests), SUITES_LABEL,
# SUITES_ENV, SUITES_ENV_MODIFICATION, SUITES_TIMEOUT (seconds a single case may take), SUITES_TIMEOUT_CAP.

if(NOT EXISTS "${SUITES_EXE}")
  add_test("${SUITES_LABEL}_NOT_BUILT" "${SUITES_EXE}")
  return()
endif()

if(NOT EXISTS "${SUITES_LIST}" OR "${SUITES_EXE}" IS_NEWER_THAN "${SUITES_LIST}"
   OR "${CMAKE_CURRENT_LIST_FILE}" IS_NEWER_THAN "${SUITES_LIST}")
  execute_process(
    COMMAND "${SUITES_EXE}" --gtest_list_tests
    WORKING_DIRECTORY "${SUITES_WORKDIR}"
    TIMEOUT 60
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE listing_error
    RESULT_VARIABLE listing_result)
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

  set(out "")
  foreach(group IN LISTS groups)
    set(name "${name_${group}}")
    # A hang fails the suite instead of holding the run; a suite of n cases gets one case's time
    # and a minute for each further case, up to the cap.
    math(EXPR timeout "${SUITES_TIMEOUT} + 60 * (${count_${group}} - 1)")
    if(timeout GREATER SUITES_TIMEOUT_CAP)
      set(timeout ${SUITES_TIMEOUT_CAP})
    endif()
    # Each suite runs in a folder of its own: files a test leaves in the current folder (logs, settings,
    # remembered servers) are never shared by two suites that CTest runs at the same time.
    set(workdir "${SUITES_WORKDIR}/${group}")
    string(APPEND out "file(MAKE_DIRECTORY [=[${workdir}]=])\n")
    string(APPEND out "add_test([=[${name}]=] [=[${SUITES_EXE}]=] [=[--gtest_filter=${name}]=])\n")
    string(APPEND out "set_tests_properties([=[${name}]=] PROPERTIES WORKING_DIRECTORY [=[${workdir}]=]"
                      " LABELS [=[${SUITES_LABEL}]=] TIMEOUT ${timeout} ENVIRONMENT [=[${SUITES_ENV}]=]"
                      " ENVIRONMENT_MODIFICATION [=[${SUITES_ENV_MODIFICATION}]=])\n")
  endforeach()
  file(WRITE "${SUITES_LIST}" "${out}")
endif()

include("${SUITES_LIST}")
