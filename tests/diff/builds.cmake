# SPDX-License-Identifier: MIT
# The builds that the differential tests compare with the shipped library: the straightforward
# reference, and the fast library whose kernel level each thread may cap.
if(NOT TARGET dorvane_reference)
  dorvane_add_build(dorvane_reference NAMESPACE dorvane_reference ENTRY dorvane_reference_matrix
                    STRAIGHTFORWARD)
endif()
if(NOT TARGET dorvane_paths)
  dorvane_add_build(dorvane_paths NAMESPACE dorvane_paths ENTRY dorvane_paths_matrix LEVEL_CAP
                    SOURCES ${CMAKE_CURRENT_LIST_DIR}/path_cap.cpp)
  target_include_directories(dorvane_paths PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
endif()
