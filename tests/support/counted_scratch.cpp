// SPDX-License-Identifier: MIT
// Scratch memory of the test builds of the library: the counting allocator (test_heap.cpp),
// shared by every build linked into one program, so that one planned refusal reaches whichever
// build asks next.
#include "scratch.h"
#include "test_heap.h"

void *dorvane::scratch_allocate(size_t bytes) { return test_heap::allocate(bytes); }
void dorvane::scratch_release(void *block) { test_heap::release(block); }
