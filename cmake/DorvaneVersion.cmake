# SPDX-License-Identifier: MIT
# The version has one home: the DORVANE_VERSION_* macros of include/dorvane.h. This file, included
# before project(), reads them into DORVANE_HEADER_VERSION ("major.minor.patch"), which becomes the
# project's version and from there the shared library's file version and SOVERSION, the CMake
# package version and the pkg-config version. The Python package and the Windows version resource
# read the same macros. A header whose macros cannot be read, or whose string disagrees with its
# numbers, stops the configuration.
file(STRINGS "${CMAKE_CURRENT_LIST_DIR}/../include/dorvane.h" _dorvane_version_lines
     REGEX "^#define DORVANE_VERSION_(MAJOR|MINOR|PATCH|STRING) ")
foreach(_dorvane_part IN ITEMS MAJOR MINOR PATCH)
  if(NOT _dorvane_version_lines MATCHES "#define DORVANE_VERSION_${_dorvane_part} +([0-9]+)")
    message(FATAL_ERROR "include/dorvane.h: no numeric DORVANE_VERSION_${_dorvane_part}")
  endif()
  set(_dorvane_${_dorvane_part} "${CMAKE_MATCH_1}")
endforeach()
set(DORVANE_HEADER_VERSION "${_dorvane_MAJOR}.${_dorvane_MINOR}.${_dorvane_PATCH}")
if(NOT _dorvane_version_lines MATCHES "#define DORVANE_VERSION_STRING +\"${DORVANE_HEADER_VERSION}\"")
  message(FATAL_ERROR "include/dorvane.h: DORVANE_VERSION_STRING is not \"${DORVANE_HEADER_VERSION}\"")
endif()
unset(_dorvane_version_lines)
unset(_dorvane_part)
