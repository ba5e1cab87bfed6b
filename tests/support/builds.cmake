# SPDX-License-Identifier: MIT
# Every test build of the library's sources, in one place: the test programs (tests/, and the
# Windows suites in tests/windows), the fuzzer (fuzz/) and the benchmarks (bench/) include this
# file, once or many times; the builds are defined by the first inclusion only. They
# are built when a program that links them is, not by themselves.
#
#   dorvane_test_heap           the counting allocator (test_heap.cpp): one library, so that every
#                               build linked into a program counts into it
#   dorvane_testable            the fast library as shipped, on the counting allocator
#   dorvane_reference           the straightforward build, the reference of every comparison
#   dorvane_reference_counted   the straightforward build on the counting allocator
#   dorvane_paths               the fast library whose kernel level each thread may cap
#
# The fast test builds (dorvane_testable and its copies, dorvane_paths) let each thread run under a
# preset cache geometry in place of the machine's (cache_preset.cpp, cache_presets.h).
include_guard(GLOBAL)

add_library(dorvane_test_heap STATIC EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/tests/support/test_heap.cpp)
target_include_directories(dorvane_test_heap PUBLIC ${PROJECT_SOURCE_DIR}/tests/support)

# dorvane_add_counted_build(<target> <dorvane_add_build arguments>...): a test build whose scratch
# memory comes from the counting allocator, so that every request can be refused in turn.
function(dorvane_add_counted_build target)
  dorvane_add_build(${target} HEAP ${PROJECT_SOURCE_DIR}/tests/support/counted_scratch.cpp ${ARGN})
  target_link_libraries(${target} PUBLIC dorvane_test_heap)
endfunction()

# dorvane_add_testable_build(<target>), dorvane_add_reference_build(<target>): the library on the
# counting allocator, and the straightforward build, under a target name of the caller's choice
# (the fuzzer makes instrumented copies of both). Namespaces and entries are those of the builds
# below.
# More arguments go to dorvane_add_build (KERNELS, say).
function(dorvane_add_testable_build target)
  dorvane_add_counted_build(${target} CACHE_PRESETS ${ARGN} SOURCES ${PROJECT_SOURCE_DIR}/tests/support/cache_preset.cpp)
endfunction()
function(dorvane_add_reference_build target)
  dorvane_add_build(${target} NAMESPACE dorvane_reference ENTRY dorvane_reference_matrix STRAIGHTFORWARD ${ARGN})
endfunction()

dorvane_add_testable_build(dorvane_testable)
dorvane_add_reference_build(dorvane_reference)
dorvane_add_counted_build(dorvane_reference_counted NAMESPACE dorvane_reference_counted
                          ENTRY dorvane_reference_counted_matrix STRAIGHTFORWARD)
dorvane_add_build(dorvane_paths NAMESPACE dorvane_paths ENTRY dorvane_paths_matrix LEVEL_CAP CACHE_PRESETS
                  SOURCES ${PROJECT_SOURCE_DIR}/tests/diff/path_cap.cpp
                          ${PROJECT_SOURCE_DIR}/tests/support/cache_preset.cpp)
# A program that links the reference or the paths build finds their entries declared in harness.h.
foreach(build dorvane_reference dorvane_paths)
  target_include_directories(${build} PUBLIC ${PROJECT_SOURCE_DIR}/tests/support)
endforeach()
set_target_properties(dorvane_testable dorvane_reference dorvane_reference_counted dorvane_paths
                      PROPERTIES EXCLUDE_FROM_ALL ON)
