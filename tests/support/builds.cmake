# SPDX-License-Identifier: MIT
# The test builds of the library that several test programs share. The counting allocator
# (test_heap.cpp) is one library, so that every build linked into a program counts into it.
add_library(dorvane_test_heap STATIC ${PROJECT_SOURCE_DIR}/tests/support/test_heap.cpp)
target_include_directories(dorvane_test_heap PUBLIC ${PROJECT_SOURCE_DIR}/tests/support)

# dorvane_add_counted_build(<target> <dorvane_add_build arguments>...): a test build whose scratch
# memory comes from the counting allocator, so that every request can be refused in turn.
function(dorvane_add_counted_build target)
  dorvane_add_build(${target} HEAP ${PROJECT_SOURCE_DIR}/tests/support/counted_scratch.cpp ${ARGN})
  target_link_libraries(${target} PUBLIC dorvane_test_heap)
endfunction()

# The fast library as shipped, on the counting allocator.
dorvane_add_counted_build(dorvane_testable)
