// SPDX-License-Identifier: MIT
// Compiled into the build that tests every level only: the per-thread cap of the kernels'
// level, and the entries that run one call under a cap, and under a cap and a cache preset
// (tests/support/cache_preset.cpp, compiled into the same build).
#include "harness.h"
#include "kernels/kernels.h"
#include "operations/operations.h"
#include "seams.h"

DORVANE_NAMESPACE_BEGIN
namespace kernels {
namespace {
thread_local isa cap = kHighestBuilt;
}

isa level_cap() { return cap; }

}  // namespace kernels
DORVANE_NAMESPACE_END

extern "C" int32_t dorvane_paths_matrix_at(int32_t level, int32_t op, const double *a, uint32_t a_rows,
                                           uint32_t a_cols, const double *b, uint32_t b_rows,
                                           uint32_t b_cols, double *result, double *result2,
                                           int32_t *swaps) {
    using dorvane::kernels::isa;
    const isa saved = dorvane::kernels::cap;
    dorvane::kernels::cap = static_cast<isa>(level);
    const int32_t status = dorvane::entry(op, a, a_rows, a_cols, b, b_rows, b_cols, result, result2, swaps);
    dorvane::kernels::cap = saved;
    return status;
}

extern "C" int32_t dorvane_paths_matrix_under(int32_t level, int32_t preset, int32_t op, const double *a,
                                              uint32_t a_rows, uint32_t a_cols, const double *b, uint32_t b_rows,
                                              uint32_t b_cols, double *result, double *result2, int32_t *swaps) {
    const int32_t saved = dorvane_paths_cache_preset(preset);
    const int32_t status =
        dorvane_paths_matrix_at(level, op, a, a_rows, a_cols, b, b_rows, b_cols, result, result2, swaps);
    dorvane_paths_cache_preset(saved);
    return status;
}

extern "C" int32_t dorvane_paths_cpu_level(void) {
    return static_cast<int32_t>(dorvane::kernels::cpu_isa());
}
