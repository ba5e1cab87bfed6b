// SPDX-License-Identifier: MIT
// The counting allocator of the test builds of the library (see counted_scratch.cpp).
#include "test_heap.h"

#include <atomic>
#include <cstdlib>

namespace {
std::atomic<long> g_requests{0};
std::atomic<long> g_outstanding{0};
std::atomic<long> g_released{0};
// Holds an absolute request number, not a relative one; 0 arms nothing, since the first request
// counted is 1.
std::atomic<long> g_fail_at{0};
std::atomic<bool> g_delivered{false};
}  // namespace

void test_heap::reset() {
    g_requests = 0;
    g_outstanding = 0;
    g_released = 0;
    g_fail_at = 0;
    g_delivered = false;
}

void test_heap::fail_request(long nth) {
    // Turns the relative nth into an absolute number: after 3 requests, fail_request(2) arms
    // request 5.
    g_fail_at = nth == 0 ? 0 : g_requests + nth;
    g_delivered = false;
}

long test_heap::requests() { return g_requests; }
long test_heap::outstanding() { return g_outstanding; }
long test_heap::released() { return g_released; }
bool test_heap::failure_delivered() { return g_delivered; }

void *test_heap::allocate(size_t bytes) {
    const long request = ++g_requests;
    // A refused request still counts in requests() but never in outstanding().
    if (request == g_fail_at) {
        g_delivered = true;
        return nullptr;
    }
    // Asks for one byte on a zero-byte request, so that it still gets a non-null block.
    void *block = std::malloc(bytes != 0 ? bytes : 1);
    if (block != nullptr) {
        ++g_outstanding;
    }
    return block;
}

void test_heap::release(void *block) {
    --g_outstanding;
    ++g_released;
    std::free(block);
}
