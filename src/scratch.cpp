// SPDX-License-Identifier: MIT
#include "scratch.h"

DORVANE_NAMESPACE_BEGIN

bool scratch_buffer::allocate(uint64_t rows, uint64_t cols) {
    // Any earlier block is released first, so a failed request leaves the buffer holding nothing.
    release();
    const uint64_t limit = static_cast<uint64_t>(SIZE_MAX) / sizeof(double);
    // Rejects a byte count that would overflow before multiplying; zero rows skip the division and
    // request zero bytes.
    if (rows != 0 && cols > limit / rows) {
        return false;
    }
    data_ = static_cast<double *>(scratch_allocate(static_cast<size_t>(rows * cols) * sizeof(double)));
    return data_ != nullptr;
}

void scratch_buffer::release() {
    if (data_ != nullptr) {
        scratch_release(data_);
        data_ = nullptr;
    }
}

DORVANE_NAMESPACE_END
