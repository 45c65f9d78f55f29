# Run after a test program is linked (cmake -P): lists its cases and writes the ctest entries
# that run them, a few cases to a process. A process per case spent most of a run starting
# programs and building their static state, while the cases themselves took a fraction of a
# second each. Each process runs a stretch of the program's own order, so every case follows the
# ones it follows in the whole program or starts a process, as it did alone: a shard meets no
# order of cases that the whole run and the runs of single cases have not met. A failing case is
# named in its shard's output (its [ RUN ] line and the closing FAILED list).
#   TEST_TARGET TEST_EXECUTABLE TEST_WORKING_DIR TEST_LABELS CASES_PER_SHARD CASE_COST CTEST_FILE TEST_WAITS
#   SLOW_SUITES (comma-separated)
# CASE_COST is the ctest cost of one case (its order of seconds against the other programs'); a
# case of the SLOW_SUITES costs kSlowCaseCost, about what it computes for.
execute_process(
  COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
  WORKING_DIRECTORY "${TEST_WORKING_DIR}"
  TIMEOUT 60
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${TEST_EXECUTABLE} --gtest_list_tests failed (${result}):\n${listing}${errors}")
endif()

# "Suite." lines, each followed by its indented "Case" lines; a parameterised one carries its
# parameter after "#", which may hold any character: what would split a CMake list goes first.
string(REGEX REPLACE "[][;\\]" "_" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(cases "")
set(suite "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE " *#.*" "" line "${line}")
  if(line MATCHES "^  +([^ ]+)$")
    list(APPEND cases "${suite}${CMAKE_MATCH_1}")
  elseif(line MATCHES "^([^ ]+\\.)$")
    set(suite "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(LENGTH cases count)
math(EXPR shards "(${count} + ${CASES_PER_SHARD} - 1) / ${CASES_PER_SHARD}")
if(shards LESS 1)
  set(shards 1)
endif()

set(kSlowCaseCost 20)
string(REPLACE "," ";" SLOW_SUITES "${SLOW_SUITES}")

# A program that computes holds one of the cores scripts/test gives ctest (tests/CMakeLists.txt).
if(TEST_WAITS)
  set(resources "")
else()
  set(resources " RESOURCE_GROUPS cores:1")
endif()
set(script "")
math(EXPR last "${shards} - 1")
foreach(index RANGE ${last})
  # Stretches as even as the count allows.
  math(EXPR from "${count} * ${index} / ${shards}")
  math(EXPR to "${count} * (${index} + 1) / ${shards}")
  math(EXPR length "${to} - ${from}")
  list(SUBLIST cases ${from} ${length} stretch)
  if(shards EQUAL 1)
    set(name "${TEST_TARGET}")
    set(args "")
  else()
    math(EXPR number "${index} + 1")
    set(name "${TEST_TARGET}.${number}of${shards}")
    list(JOIN stretch ":" filter)
    set(args " [==[--gtest_filter=${filter}]==]")
  endif()
  # The larger shards first when ctest has no times of an earlier run (a fresh clone): a long one
  # started last would run on alone at the end.
  set(cost 0)
  foreach(case IN LISTS stretch)
    string(REGEX REPLACE "\\..*" "" case_suite "${case}")
    list(FIND SLOW_SUITES "${case_suite}" slow_at)
    if(slow_at GREATER -1)
      math(EXPR cost "${cost} + ${kSlowCaseCost}")
    else()
      math(EXPR cost "${cost} + ${CASE_COST}")
    endif()
  endforeach()
  string(APPEND script
    "add_test([==[${name}]==] [==[${TEST_EXECUTABLE}]==]${args})\n"
    "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${TEST_WORKING_DIR}]==]"
    " LABELS [==[${TEST_LABELS}]==] COST ${cost} TIMEOUT 600${resources})\n")
endforeach()
file(WRITE "${CTEST_FILE}" "${script}")
