// 'f': Doolittle factorization without pivoting, L and U packed into one buffer, no heap.
#include "algorithms/algorithms.h"
#include "operations/operations.h"
#include "values.h"

namespace dorvane {

int32_t factorize(const call_args &args) {
    if (args.a == nullptr && args.b == nullptr) {
        return MATRIX_BAD_ARGUMENT;
    }
    if (args.result == nullptr || (args.a != nullptr && args.b != nullptr)) {
        return MATRIX_BAD_ARGUMENT;
    }
    const operand op = args.a != nullptr ? operand{args.a, args.a_rows, args.a_cols}
                                         : operand{args.b, args.b_rows, args.b_cols};
    if (op.rows == 0 || op.cols == 0 || !addressable(op.rows, op.cols)) {
        return MATRIX_BAD_ARGUMENT;
    }
    if (is_zero(op.data[0])) {
        return MATRIX_ZERO_LEADING;
    }
    if (op.rows != op.cols) {
        return MATRIX_SHAPE_MISMATCH;
    }
    if (build::kStraightforward) {
        return straightforward::factorize_rows(op.rows, 0, op.data, args.result);
    }
    return fast::factorize(op.rows, op.data, args.result);
}

}  // namespace dorvane
