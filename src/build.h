// SPDX-License-Identifier: MIT
// Which build of the library this is. Every build of these sources (the shipped library and the
// test builds: the straightforward reference, the build that tests every kernel level, the builds
// on a counting allocator) is made by one CMake function (cmake/DorvaneBuilds.cmake), which
// writes that build's dorvane_build.h: its namespace, the name of its C entry, and its kind.
// Every header of the library includes this one before it opens the namespace.
#ifndef DORVANE_BUILD_H
#define DORVANE_BUILD_H

#include "dorvane_build.h"

// Every result is the rounded IEEE double operations as written: a build that would compute
// otherwise stops here (cmake/DorvaneFlags.cmake gives the flags).
#if defined(__FAST_MATH__)
#error "dorvane must not be built with fast floating point (-ffast-math, -Ofast)"
#endif
#if defined(__FLT_EVAL_METHOD__) && __FLT_EVAL_METHOD__ != 0
#error "dorvane needs every double operation rounded to double (SSE2 arithmetic, not x87: -msse2 -mfpmath=sse)"
#endif

// The library's namespace, dorvane, holds each build in a namespace of its own, inline, named by
// the build (dorvane_build.h): the code, a grep and a debugger all say dorvane::, and the builds
// that a test program links side by side keep symbols of their own (dorvane::dorvane_reference::,
// dorvane::dorvane_paths::, ...). Every file opens and closes the library's namespace with these
// (C++17 has no `namespace dorvane::inline ...`).
#define DORVANE_NAMESPACE_BEGIN \
    namespace dorvane {         \
    inline namespace DORVANE_BUILD_NAMESPACE {
#define DORVANE_NAMESPACE_END \
    }                         \
    }

DORVANE_NAMESPACE_BEGIN
namespace build {

// The straightforward build: every operation step by step as defined, with the straightforward
// kernel loops only. It is the reference that the fast algorithms and kernels are tested against.
constexpr bool kStraightforward = DORVANE_BUILD_STRAIGHTFORWARD != 0;

// The build whose kernel level each thread may cap, so that one process tests every level.
constexpr bool kLevelCap = DORVANE_BUILD_LEVEL_CAP != 0;

}  // namespace build
DORVANE_NAMESPACE_END

#endif
