// SPDX-License-Identifier: MIT
// The GoogleTest side of the counting allocator (test_heap.h): the fixture of every test that
// refuses requests or counts blocks, which starts and ends with the counts reset and no refusal
// armed, so that no test sees another's.
#ifndef DORVANE_HEAP_TESTING_H
#define DORVANE_HEAP_TESTING_H

#include "matrix_testing.h"
#include "test_heap.h"

namespace testing_support {

class counted_heap : public ::testing::Test {
protected:
    void SetUp() override { test_heap::reset(); }
    void TearDown() override { test_heap::reset(); }
};

}  // namespace testing_support

#endif
