// SPDX-License-Identifier: MIT
// '+', '-' and '.': element by element, in index order; the result may be written over an operand.
#include "kernels/kernels.h"
#include "operations/operations.h"

DORVANE_NAMESPACE_BEGIN
namespace {

size_t elements(uint32_t rows, uint32_t cols) {
    return static_cast<size_t>(rows) * cols;
}

// The entry stores the four counts one by one. Compared as 64-bit pairs, as a compiler may
// merge the comparisons of neighbouring fields, the loads would have to wait for those stores
// to reach the cache (a failed store-to-load forward costs more than a small sum). A count
// passed through an empty asm is a value of its own, so every comparison stays 32 bits wide.
uint32_t unmerged_count(uint32_t count) {
#if defined(__GNUC__)
    __asm__("" : "+r"(count));
#endif
    return count;
}

bool same_shape(const call_args &args) {
    return args.b_rows == unmerged_count(args.a_rows) && args.b_cols == args.a_cols;
}

bool is_scalar(uint32_t rows, uint32_t cols) {
    return unmerged_count(rows) == 1 && cols == 1;
}

// On a team, the elements are split among threads in ranges of at least this many (32 MiB of
// each operand), where a second thread's share of the memory's bandwidth pays for its start
// (docs/parallel.md); ranges start at a multiple of kElementGrain, a cache line of every thread
// its own.
constexpr uint64_t kLeastElementPart = uint64_t{1} << 22;
constexpr size_t kElementGrain = 64;

// One kernel over count elements of x (and y, for two operands) into out, split on the team.
struct elements_work {
    size_t count;
    const double *x;
    const double *y;
    double s;
    double *out;
    void (*two)(size_t, const double *, const double *, double *);
    size_t parts;

    void run(size_t begin, size_t end) const {
        if (two != nullptr) {
            two(end - begin, x + begin, y + begin, out + begin);
        } else {
            kernels::scale(end - begin, s, x + begin, out + begin);
        }
    }
};

void elements_part(const void *work, size_t index) {
    const elements_work &w = *static_cast<const elements_work *>(work);
    const item_range range = split_range(w.count, w.parts, index, kElementGrain);
    if (range.begin < range.end) {
        w.run(range.begin, range.end);
    }
}

void on_elements(const call_args &args, const elements_work &work) {
    const size_t parts = parts_for(args, work.count, kLeastElementPart);
    if (parts == 1) {
        work.run(0, work.count);
        return;
    }
    elements_work split = work;
    split.parts = parts;
    args.crew->run(parts, elements_part, &split);
}

// '+' and '-': the same checks, then one kernel over all elements.
int32_t element_by_element(const call_args &args, void (*kernel)(size_t, const double *, const double *, double *)) {
    if (int32_t status = check_two_operands(args)) {
        return status;
    }
    if (!same_shape(args)) {
        return MATRIX_SHAPE_MISMATCH;
    }
    on_elements(args, elements_work{elements(args.a_rows, args.a_cols), args.a, args.b, 0.0, args.result, kernel, 1});
    return MATRIX_OK;
}

}  // namespace

int32_t add(const call_args &args) {
    return element_by_element(args, kernels::add);
}

int32_t subtract(const call_args &args) {
    return element_by_element(args, kernels::subtract);
}

int32_t scale(const call_args &args) {
    if (int32_t status = check_two_operands(args)) {
        return status;
    }
    const bool a_is_scalar = is_scalar(args.a_rows, args.a_cols);
    const bool b_is_scalar = is_scalar(args.b_rows, args.b_cols);
    if (b_is_scalar) {
        on_elements(args, elements_work{elements(args.a_rows, args.a_cols), args.a, nullptr, args.b[0], args.result,
                                        nullptr, 1});
    } else if (a_is_scalar) {
        on_elements(args, elements_work{elements(args.b_rows, args.b_cols), args.b, nullptr, args.a[0], args.result,
                                        nullptr, 1});
    } else {
        return MATRIX_SHAPE_MISMATCH;
    }
    return MATRIX_OK;
}

DORVANE_NAMESPACE_END
