# SPDX-License-Identifier: MIT
# The straightforward build of every operation, on the counting allocator of the library under
# test: the heap tests stop both at the same refused request and compare what each leaves.
dorvane_add_counted_build(dorvane_reference_counted NAMESPACE dorvane_reference_counted
                          ENTRY dorvane_reference_counted_matrix STRAIGHTFORWARD)
target_link_libraries(dorvane_heap_tests PRIVATE dorvane_reference_counted dorvane_testable)
