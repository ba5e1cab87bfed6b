// SPDX-License-Identifier: MIT
// Scratch memory of the shipped library: the process heap.
#include "scratch.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <stdint.h>
#include <stdlib.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
#endif

DORVANE_NAMESPACE_BEGIN
namespace {

#if defined(__linux__) && defined(MADV_HUGEPAGE)
// A large scratch block is touched in full within the call, usually on pages the heap has just
// mapped: one fault per 4 KiB page, and under a hypervisor each fault costs microseconds
// (docs/performance.md). So the 2 MiB pages inside such a block are offered to the kernel as huge
// pages. This is advice about
// memory the call owns: it moves no byte, and a kernel or allocator that ignores it loses nothing.
constexpr size_t kHugePage = size_t{2} << 20;
constexpr size_t kAdvisedFrom = size_t{4} << 20;

void advise_huge_pages(void *block, size_t bytes) {
    if (block == nullptr || bytes < kAdvisedFrom) {
        return;
    }
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(block) + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + bytes) & ~(kHugePage - 1);
    if (begin < end) {
        (void)madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
    }
}
#elif !defined(_WIN32)
void advise_huge_pages(void *, size_t) {}
#endif

}  // namespace

void *scratch_allocate(size_t bytes) {
#if defined(_WIN32)
    return HeapAlloc(GetProcessHeap(), 0, bytes);
#else
    void *block = malloc(bytes != 0 ? bytes : 1);
    advise_huge_pages(block, bytes);
    return block;
#endif
}

void scratch_release(void *block) {
#if defined(_WIN32)
    HeapFree(GetProcessHeap(), 0, block);
#else
    free(block);
#endif
}

DORVANE_NAMESPACE_END
