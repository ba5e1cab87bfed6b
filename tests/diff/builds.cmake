# SPDX-License-Identifier: MIT
# The builds that the differential tests compare (the reference, the fast build whose level each
# thread may cap) are defined with every other test build in tests/support/builds.cmake; the
# benchmarks include them by this path.
include(${CMAKE_CURRENT_LIST_DIR}/../support/builds.cmake)
