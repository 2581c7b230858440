# Test registration helpers shared by every subsystem directory.
#
#   kob_add_unit_test(NAME name [TSAN] SOURCES a_test.cc ... [LIBS lib ...])
#     builds a GoogleTest program and registers it with CTest under the label "unit"; it
#     joins the target unit_tests, which the variant trees build (`make check-asan`,
#     `check-uchar`): a test labelled "unit" by hand must join it too. TSAN also labels it "tsan" and makes it part of the target tsan_tests,
#     which is what `make check-tsan` builds and runs under ThreadSanitizer. A unit test
#     that runs for 20 minutes has hung and fails.
#   kob_add_lit_suite(NAME name DIR tests/subdir)
#     registers a lit suite (run against the staged install) under the label "lit".
enable_testing()
find_package(GTest REQUIRED)
find_package(Threads REQUIRED)

set(KOB_LIT "/usr/lib/llvm-14/build/utils/lit/lit.py" CACHE FILEPATH "lit.py of LLVM")
set(KOB_LLVM_TOOLS "/usr/lib/llvm-14/bin" CACHE PATH "directory of FileCheck, not, split-file")
# The lister of the third-party Go corpus (golib/go/corpus.h runs it).
set(KOB_GO_CORPUS_TOOL "${CMAKE_SOURCE_DIR}/tests/tools/go-corpus")
set(KOB_STAGE_DIR "${CMAKE_BINARY_DIR}/stage" CACHE PATH "staged install the program tests run from")

add_custom_target(unit_tests)
add_custom_target(tsan_tests)

function(kob_add_unit_test)
  cmake_parse_arguments(T "TSAN" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  # Tests of concurrency wait on latches rather than sleeps, so a broken queue or worker
  # pool hangs instead of failing; the timeout turns that into a failure long before CI's
  # own limit, far above what any test takes under the sanitizers on a loaded machine.
  set_tests_properties(${T_NAME} PROPERTIES TIMEOUT 1200)
  add_dependencies(unit_tests ${T_NAME})
  if(T_TSAN)
    set_tests_properties(${T_NAME} PROPERTIES LABELS "unit;tsan")
    add_dependencies(tsan_tests ${T_NAME})
  else()
    set_tests_properties(${T_NAME} PROPERTIES LABELS unit)
  endif()
endfunction()

function(kob_add_lit_suite)
  cmake_parse_arguments(T "" "NAME;DIR" "" ${ARGN})
  add_test(NAME lit-${T_NAME}
    COMMAND sh ${CMAKE_SOURCE_DIR}/tests/run-lit ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR} ${KOB_LIT} -sv
      --param build=${CMAKE_BINARY_DIR}
      --param stage=${KOB_STAGE_DIR}
      --param llvm_tools=${KOB_LLVM_TOOLS}
      ${CMAKE_SOURCE_DIR}/${T_DIR})
  set_tests_properties(lit-${T_NAME} PROPERTIES LABELS lit)
endfunction()

# kob_add_fuzz_target(NAME name SOURCES a_fuzz.cc ... [LIBS lib ...])
#   In an ordinary build: a replay program that feeds every file of fuzz/corpus/<name>/ to the
#   target once, registered with CTest (label "fuzz"). With KOB_FUZZ (in the sanitizer tree):
#   a libFuzzer program <name>_fuzzer that `make fuzz` runs; the target "fuzzers" builds them
#   all (and only what they link).
function(kob_add_fuzz_target)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(KOB_FUZZ)
    if(NOT TARGET fuzzers)
      add_custom_target(fuzzers)
    endif()
    add_executable(${T_NAME}_fuzzer ${T_SOURCES})
    add_dependencies(fuzzers ${T_NAME}_fuzzer)
    target_compile_options(${T_NAME}_fuzzer PRIVATE -fsanitize=fuzzer)
    target_link_options(${T_NAME}_fuzzer PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${T_NAME}_fuzzer PRIVATE ${T_LIBS})
  else()
    add_executable(${T_NAME}_replay ${T_SOURCES} ${CMAKE_SOURCE_DIR}/fuzz/replay_main.cc)
    target_link_libraries(${T_NAME}_replay PRIVATE ${T_LIBS})
    add_test(NAME fuzz-replay-${T_NAME}
      COMMAND ${T_NAME}_replay ${CMAKE_SOURCE_DIR}/fuzz/corpus/${T_NAME})
    set_tests_properties(fuzz-replay-${T_NAME} PROPERTIES LABELS fuzz)
  endif()
endfunction()
