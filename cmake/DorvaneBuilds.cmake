# SPDX-License-Identifier: MIT
# Every build of the library's sources, the shipped library and the test builds alike, comes from
# dorvane_add_build(). Each gets the same sources and a generated header, dorvane_build.h, that
# says which build it is (src/build.h reads it): its namespace, the name of its C entry and its
# kind. Test programs can then link several builds side by side.
#
# dorvane_add_build(<target> [SHARED] [NAMESPACE <ns>] [ENTRY <name>] [STRAIGHTFORWARD]
#                   [LEVEL_CAP] [CACHE_PRESETS] [HEAP <file>] [KERNELS <target>]
#                   [SOURCES <file>...])
#
#   SHARED           the shipped shared library (dorvane.dll, libdorvane.so); otherwise a static
#                    test build, whose kernels check their preconditions. A shared build's
#                    objects but its export are an object library of their own, <target>_objects,
#                    that a companion library links too (dorvane_add_companion).
#   NAMESPACE, ENTRY the build's inline namespace inside dorvane (default dorvane; src/build.h)
#                    and the name of its extern "C" entry with the signature of `matrix`
#                    (default matrix).
#   STRAIGHTFORWARD  every operation step by step as defined, straightforward kernels only: the
#                    reference that the fast build is tested against. The only build that
#                    DORVANE_NARROW_KERNELS (cmake/DorvaneNarrow.cmake) leaves as it is.
#   LEVEL_CAP        each thread may cap the kernels' level (kernels::level_cap(), which one of
#                    the SOURCES defines), so that one process runs every level.
#   CACHE_PRESETS    each thread may run under a preset cache geometry in place of the machine's
#                    (kernels::preset_caches(), which one of the SOURCES defines).
#   HEAP             the source of scratch memory, in place of the process heap.
#   KERNELS          the kernel library it links (default dorvane_kernels, made once per tree).
#   SOURCES          more sources compiled into the build.

set(DORVANE_SOURCES
  src/entry.cpp
  src/scratch.cpp
  src/platform/stack_room.cpp
  src/operations/elementwise.cpp
  src/operations/product.cpp
  src/operations/transpose.cpp
  src/operations/elimination.cpp
  src/operations/factorization.cpp
  src/operations/householder.cpp
  src/algorithms/pivoting.cpp
  src/algorithms/elimination_straightforward.cpp
  src/algorithms/elimination_blocked.cpp
  src/algorithms/cache_staging.cpp
  src/algorithms/back_substitution_straightforward.cpp
  src/algorithms/back_substitution_fast.cpp
  src/algorithms/factorization_straightforward.cpp
  src/algorithms/factorization_blocked.cpp
  src/algorithms/householder_straightforward.cpp
  src/algorithms/householder_fast.cpp
  src/kernels/machine.cpp
  src/kernels/dispatch.cpp)
list(TRANSFORM DORVANE_SOURCES PREPEND "${CMAKE_CURRENT_LIST_DIR}/../")

# The kernels of every instruction-set level (src/kernels/contract.h): nothing in them depends on
# the build that links them, so they are compiled once per tree (per toolchain and flag set) and
# every build links the same objects, the shipped library and the test builds alike.
set(DORVANE_KERNEL_SOURCES
  src/kernels/tables.cpp
  src/kernels/straightforward.cpp
  src/kernels/generic.cpp
  src/kernels/sse2.cpp
  src/kernels/avx2.cpp
  src/kernels/avx512.cpp)
list(TRANSFORM DORVANE_KERNEL_SOURCES PREPEND "${CMAKE_CURRENT_LIST_DIR}/../")

# dorvane_add_kernels(<target>): the kernel levels as a static library of position-independent
# objects, hidden, under the flags of the library's sources. A build that refers only to the
# straightforward level's table (the straightforward build) links that level's object alone.
function(dorvane_add_kernels target)
  add_library(${target} STATIC EXCLUDE_FROM_ALL ${DORVANE_KERNEL_SOURCES})
  dorvane_library_settings(${target})
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON
    C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  if(DORVANE_NARROW_KERNELS)
    dorvane_narrow_settings(${target})
    target_compile_definitions(${target} PRIVATE DORVANE_BUILD_NARROW_KERNELS=1)
  endif()
endfunction()

function(dorvane_add_build target)
  cmake_parse_arguments(PARSE_ARGV 1 B "SHARED;STRAIGHTFORWARD;LEVEL_CAP;CACHE_PRESETS" "NAMESPACE;ENTRY;HEAP;KERNELS" "SOURCES")
  set(DORVANE_BUILD_NAMESPACE dorvane)
  set(DORVANE_BUILD_ENTRY matrix)
  if(B_NAMESPACE)
    set(DORVANE_BUILD_NAMESPACE ${B_NAMESPACE})
  endif()
  if(B_ENTRY)
    set(DORVANE_BUILD_ENTRY ${B_ENTRY})
  endif()
  set(DORVANE_BUILD_STRAIGHTFORWARD 0)
  set(DORVANE_BUILD_LEVEL_CAP 0)
  set(DORVANE_BUILD_CACHE_PRESETS 0)
  set(DORVANE_BUILD_CHECKS 1)
  set(DORVANE_BUILD_NARROW_KERNELS 0)
  if(B_STRAIGHTFORWARD)
    set(DORVANE_BUILD_STRAIGHTFORWARD 1)
  elseif(DORVANE_NARROW_KERNELS)
    set(DORVANE_BUILD_NARROW_KERNELS 1)
  endif()
  if(B_LEVEL_CAP)
    set(DORVANE_BUILD_LEVEL_CAP 1)
  endif()
  if(B_CACHE_PRESETS)
    set(DORVANE_BUILD_CACHE_PRESETS 1)
  endif()
  if(B_SHARED)
    if(B_LEVEL_CAP OR B_CACHE_PRESETS)
      message(FATAL_ERROR "${target}: the shipped library has no cap and no presets")
    endif()
    set(DORVANE_BUILD_CHECKS 0)
  endif()
  set(heap ${PROJECT_SOURCE_DIR}/src/platform/heap.cpp)
  if(B_HEAP)
    set(heap ${B_HEAP})
  endif()
  set(generated ${CMAKE_CURRENT_BINARY_DIR}/${target}.build)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/dorvane_build.h.in ${generated}/dorvane_build.h @ONLY)

  set(kernels dorvane_kernels)
  if(B_KERNELS)
    set(kernels ${B_KERNELS})
  endif()
  if(NOT TARGET ${kernels})
    dorvane_add_kernels(${kernels})
  endif()
  set(export ${PROJECT_SOURCE_DIR}/src/export.cpp)
  if(B_SHARED)
    add_library(${target}_objects OBJECT ${DORVANE_SOURCES} ${heap} ${B_SOURCES})
    set_target_properties(${target}_objects PROPERTIES POSITION_INDEPENDENT_CODE ON
      C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    add_library(${target} SHARED ${export})
    set(compiled ${target}_objects ${target})
    target_link_libraries(${target} PRIVATE ${target}_objects)
  else()
    add_library(${target} STATIC ${DORVANE_SOURCES} ${heap} ${B_SOURCES} ${export})
    target_compile_definitions(${target} PUBLIC DORVANE_STATIC)
    set(compiled ${target})
  endif()
  foreach(part ${compiled})
    if(B_SHARED)
      target_compile_definitions(${part} PRIVATE DORVANE_BUILDING_DLL)
    endif()
    dorvane_library_settings(${part})
    if(DORVANE_BUILD_NARROW_KERNELS)
      dorvane_narrow_settings(${part})
    endif()
    target_include_directories(${part} PRIVATE ${generated})
    if(B_LEVEL_CAP OR B_CACHE_PRESETS)
      # Where the library's sources find the seams' declarations (seams.h).
      target_include_directories(${part} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
    endif()
    target_link_libraries(${part} PRIVATE ${kernels})
  endforeach()
  # Where a test of the build's internals finds the build's header (with src/ on its path).
  set_target_properties(${target} PROPERTIES DORVANE_BUILD_HEADER_DIR ${generated})
  target_include_directories(${target} PUBLIC
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
endfunction()

# dorvane_add_companion(<target> OF <shared build> [SOURCES <file>...]): a shared library of the
# shipped build's objects (all but its export; the same objects, no second copy of the arithmetic)
# and of SOURCES, which define the companion's own export. Settings as the library's sources.
function(dorvane_add_companion target)
  cmake_parse_arguments(PARSE_ARGV 1 C "" "OF" "SOURCES")
  add_library(${target} SHARED ${C_SOURCES})
  dorvane_library_settings(${target})
  if(DORVANE_NARROW_KERNELS)
    dorvane_narrow_settings(${target})
  endif()
  get_target_property(generated ${C_OF} DORVANE_BUILD_HEADER_DIR)
  target_include_directories(${target} PRIVATE ${generated})
  get_target_property(kernels ${C_OF}_objects LINK_LIBRARIES)
  target_link_libraries(${target} PRIVATE ${C_OF}_objects ${kernels})
  target_include_directories(${target} PUBLIC
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
endfunction()
