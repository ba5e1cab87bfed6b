// SPDX-License-Identifier: MIT
#include "cases.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "matrix_testing.h"

namespace robust {
namespace {

using testing_support::canary;

// Orders for the square and row cases ('x', 'd', 'f', 'v', 't', 'i', 'h'). cases_for passes small
// when DORVANE_ROBUST_SMALL is set, which shrinks the list from 11 orders to 5 and cuts every case
// loop built on it.
const std::vector<uint32_t> &square_orders(bool small) {
    static const std::vector<uint32_t> full = {1, 2, 3, 4, 5, 7, 8, 9, 16, 17, 33};
    static const std::vector<uint32_t> brief = {1, 2, 3, 5, 8};
    return small ? brief : full;
}

// Side lengths for '+', '-', '.' and '*'. The product loops over three of them, so the full list
// gives 8*8*8 shapes times 5 modes, 2560 product cases, and the brief list gives 4*4*4*5 = 320.
const std::vector<uint32_t> &side_lengths(bool small) {
    static const std::vector<uint32_t> full = {1, 2, 3, 5, 8, 17, 33, 65};
    static const std::vector<uint32_t> brief = {1, 2, 3, 5};
    return small ? brief : full;
}

// Part of each case's name. initial_slots hashes the name into its seed, so changing this format
// changes every operand value.
std::string shape(uint32_t rows, uint32_t cols) {
    return std::to_string(rows) + "x" + std::to_string(cols);
}

// Names an argument in a case name. A slot shared by a and b reads "a" because a is tested first,
// and any other slot index reads "new". done() passes -9 for a and b when naming them, where only
// negative markers can arrive.
std::string pointer_name(int arg, int a, int b) {
    if (arg == kNull) return "null";
    if (arg == kForbidden) return "forbidden";
    if (arg == a) return "a";
    if (arg == b) return "b";
    return "new";
}

// Builds cases slot by slot: `operand(n)` and `output(n)` add a slot and return its index;
// `grow` widens a slot that a second argument also uses.
struct builder {
    // The case being built. Each builder method appends to or edits it, and done() returns a copy.
    call_case c{};

    // Every pointer argument starts at kNull, so an argument the caller never sets is passed as
    // null. Swaps are counted and operand values are plain until said otherwise.
    builder(char op, uint32_t ar, uint32_t ac, uint32_t br, uint32_t bc) {
        c.op = op;
        c.a_rows = ar;
        c.a_cols = ac;
        c.b_rows = br;
        c.b_cols = bc;
        c.a = c.b = c.result = c.result2 = kNull;
        c.with_swaps = true;
        c.values = 0;
        c.rejected_with = 0;
    }
    // Adds an operand slot. initial_slots fills it with values, while output slots hold canaries
    // only.
    int operand(size_t n) {
        c.slot_size.push_back(n);
        c.slot_is_operand.push_back(true);
        return static_cast<int>(c.slot_size.size() - 1);
    }
    // Adds an output slot, filled with canaries, so any element the call leaves alone keeps its
    // canary bits.
    int output(size_t n) {
        c.slot_size.push_back(n);
        c.slot_is_operand.push_back(false);
        return static_cast<int>(c.slot_size.size() - 1);
    }
    // Used when one buffer stands for two arguments of different sizes. For '*' with a = b, m=2,
    // n=3, p=5, the slot grows from 6 to 15 elements and never shrinks.
    void grow(int slot, size_t n) {
        c.slot_size[slot] = std::max(c.slot_size[slot], n);
    }
    // Result (and result2) either a fresh output or an existing slot grown to fit.
    int result_into(int slot, size_t n) {
        // A negative slot (kNull) means the output gets its own new buffer. Otherwise the output
        // aliases that slot, which grows to hold it.
        if (slot < 0) return output(n);
        grow(slot, n);
        return slot;
    }
    // The name also seeds the operand values, so two cases with the same name get the same data.
    // values=1 selects the zero-sprinkled operands and adds " zeros".
    call_case done(int values = 0) {
        c.values = values;
        c.name = std::string(1, c.op) + " a=" + (c.a >= 0 ? shape(c.a_rows, c.a_cols) : pointer_name(c.a, -9, -9)) +
                 " b=" + (c.b >= 0 ? shape(c.b_rows, c.b_cols) : pointer_name(c.b, -9, -9)) +
                 " result=" + pointer_name(c.result, c.a, c.b) + " result2=" + pointer_name(c.result2, c.a, c.b) +
                 (c.a >= 0 && c.a == c.b ? " a=b" : "") + (values != 0 ? " zeros" : "");
        return c;
    }
};

// '+' and '-': result new, a, b; a and b the same buffer with result new or on it.
void elementwise_cases(char op, bool small, std::vector<call_case> &out) {
    // Modes: 0 result new, 1 result over a, 2 result over b, 3 a and b one buffer with a new
    // result, 4 all three one buffer. result2 is forbidden, so a write there shows in the canary
    // buffer.
    for (uint32_t r : side_lengths(small)) {
        for (uint32_t c : side_lengths(small)) {
            const size_t n = size_t{r} * c;
            for (int mode = 0; mode < 5; ++mode) {
                builder k(op, r, c, r, c);
                k.c.a = k.operand(n);
                k.c.b = mode >= 3 ? k.c.a : k.operand(n);
                const int target[] = {kNull, k.c.a, k.c.b, kNull, k.c.a};
                k.c.result = k.result_into(target[mode], n);
                k.c.result2 = kForbidden;
                out.push_back(k.done());
            }
        }
    }
}

// '.': the scalar in b or in a; the result new or over the scaled operand; with a 1-by-1
// result also over the scalar, and with both 1-by-1 a and b as one buffer.
void scale_cases(bool small, std::vector<call_case> &out) {
    // For n > 1 only modes 0 and 1 yield cases. For a single element, modes 0, 1, 2 and 4 do, and
    // mode 3 never reaches a case.
    for (uint32_t r : side_lengths(small)) {
        for (uint32_t c : side_lengths(small)) {
            const size_t n = size_t{r} * c;
            for (int scalar_in_b = 0; scalar_in_b < 2; ++scalar_in_b) {
                for (int mode = 0; mode < 5; ++mode) {
                    const bool single = n == 1;
                    if (mode >= 2 && !single) continue;
                    // With the scalar in b, a is r x c and b is 1 x 1; otherwise a is 1 x 1 and b
                    // is r x c.
                    builder k('.', scalar_in_b ? r : 1, scalar_in_b ? c : 1, scalar_in_b ? 1 : r, scalar_in_b ? 1 : c);
                    k.c.a = k.operand(scalar_in_b ? n : 1);
                    // Mode 4 arises only for a single element, so the one shared slot holds 1
                    // element either way.
                    k.c.b = mode == 4 ? k.c.a : k.operand(scalar_in_b ? 1 : n);
                    const int scaled = scalar_in_b ? k.c.a : k.c.b;
                    const int scalar = scalar_in_b ? k.c.b : k.c.a;
                    // 0 new, 1 over the scaled operand, 2 over the scalar (single element only),
                    // 3 over the scalar with the scaled one new (same), 4 a = b = result.
                    const int target[] = {kNull, scaled, scalar, scalar, k.c.a};
                    if (mode == 3) continue;
                    k.c.result = k.result_into(target[mode], n);
                    k.c.result2 = kForbidden;
                    out.push_back(k.done());
                }
            }
        }
    }
}

// '*': result new, a, b; a = b with result new or on it.
void product_cases(bool small, std::vector<call_case> &out) {
    // Mode numbering as for '+': with a = b, one slot sized to the larger of m*n and n*p serves
    // both operands.
    for (uint32_t m : side_lengths(small)) {
        for (uint32_t n : side_lengths(small)) {
            for (uint32_t p : side_lengths(small)) {
                for (int mode = 0; mode < 5; ++mode) {
                    builder k('*', m, n, n, p);
                    k.c.a = k.operand(size_t{m} * n);
                    if (mode >= 3) {
                        k.c.b = k.c.a;
                        k.grow(k.c.a, size_t{n} * p);
                    } else {
                        k.c.b = k.operand(size_t{n} * p);
                    }
                    const int target[] = {kNull, k.c.a, k.c.b, kNull, k.c.a};
                    k.c.result = k.result_into(target[mode], size_t{m} * p);
                    k.c.result2 = kForbidden;
                    out.push_back(k.done());
                }
            }
        }
    }
}

// 'x', 'd', 'f': exactly one operand, in a or in b; result new or the operand.
void single_operand_cases(char op, bool small, std::vector<call_case> &out) {
    for (uint32_t n : square_orders(small)) {
        // 'x' gets only the plain values; 'd' and 'f' also get the zero-sprinkled operand.
        for (int values = 0; values < (op == 'x' ? 1 : 2); ++values) {
            for (int in_b = 0; in_b < 2; ++in_b) {
                for (int in_place = 0; in_place < 2; ++in_place) {
                    // The counts of the unused operand are 0, so the operand's side alone carries
                    // n x n.
                    builder k(op, in_b ? 0 : n, in_b ? 0 : n, in_b ? n : 0, in_b ? n : 0);
                    const int operand = k.operand(size_t{n} * n);
                    (in_b ? k.c.b : k.c.a) = operand;
                    // The determinant writes one element; the other two write an n x n result.
                    const size_t result_size = op == 'd' ? 1 : size_t{n} * n;
                    k.c.result = k.result_into(in_place ? operand : kNull, result_size);
                    k.c.result2 = kForbidden;
                    out.push_back(k.done(values));
                }
            }
        }
    }
}

// 'v' and 't': no companion, or one of 0, 1, n, n+3 columns; result new or a, result2 new or b;
// also the companion as the very buffer of a (read only, both outputs new).
void row_operation_cases(char op, bool small, std::vector<call_case> &out) {
    // Order 0 joins the list here, which the single-operand cases do not include.
    std::vector<uint32_t> orders = square_orders(small);
    orders.insert(orders.begin(), 0);
    for (uint32_t n : orders) {
        // -1 means no companion. Sorting and dropping duplicates removes repeats at small orders:
        // n=0 gives {-1, 0, 1, 3}, n=1 gives {-1, 0, 1, 4}.
        std::vector<int> companions = {-1, 0, 1, static_cast<int>(n), static_cast<int>(n) + 3};
        std::sort(companions.begin(), companions.end());
        companions.erase(std::unique(companions.begin(), companions.end()), companions.end());
        for (int values = 0; values < 2; ++values) {
            for (int m : companions) {
                for (int mode = 0; mode < 5; ++mode) {
                    // mode bit 0: result = a; bit 1: result2 = b; mode 4: b is a.
                    if (m < 0 && (mode & 2)) continue;
                    if (mode == 4 && m != static_cast<int>(n)) continue;
                    builder k(op, n, n, m < 0 ? 0 : n, m < 0 ? 0 : static_cast<uint32_t>(m));
                    k.c.a = k.operand(size_t{n} * n);
                    if (m >= 0) k.c.b = mode == 4 ? k.c.a : k.operand(size_t{n} * m);
                    // In mode 4 both outputs are new, so the shared a/b buffer is only read.
                    k.c.result = k.result_into(mode != 4 && (mode & 1) ? k.c.a : kNull, size_t{n} * n);
                    if (m < 0) {
                        // With no companion, result2 points at the forbidden canaries.
                        k.c.result2 = kForbidden;
                    } else {
                        k.c.result2 = k.result_into(mode != 4 && (mode & 2) ? k.c.b : kNull, size_t{n} * m);
                    }
                    out.push_back(k.done(values));
                }
            }
        }
    }
}

// 'i': the operand in a, in b, or in b with a given but not to be touched; result new or the
// operand; n = 0 included.
void inverse_cases(bool small, std::vector<call_case> &out) {
    // where: 0 operand in a; 1 in b with a null; 2 in b with a pointing at the forbidden canaries.
    std::vector<uint32_t> orders = square_orders(small);
    orders.insert(orders.begin(), 0);
    for (uint32_t n : orders) {
        for (int values = 0; values < 2; ++values) {
            for (int where = 0; where < 3; ++where) {
                for (int in_place = 0; in_place < 2; ++in_place) {
                    const bool in_b = where != 0;
                    // When the operand is in b, a's counts are 7 x 7 while the operand itself is n
                    // x n.
                    builder k('i', in_b ? 7 : n, in_b ? 7 : n, in_b ? n : 0, in_b ? n : 0);
                    const int operand = k.operand(size_t{n} * n);
                    if (in_b) {
                        k.c.b = operand;
                        k.c.a = where == 2 ? kForbidden : kNull;
                    } else {
                        k.c.a = operand;
                    }
                    k.c.result = k.result_into(in_place ? operand : kNull, size_t{n} * n);
                    k.c.result2 = kForbidden;
                    out.push_back(k.done(values));
                }
            }
        }
    }
}

// 'h': m x n with n <= m (0 included), in a, in b, or in b with a given but not to be touched;
// outputs new, result2 the operand, or result the operand (grown to m x m).
void householder_cases(bool small, std::vector<call_case> &out) {
    std::vector<uint32_t> rows = square_orders(small);
    rows.insert(rows.begin(), 0);
    for (uint32_t m : rows) {
        // Column counts from 0 to m, deduplicated. Counts above m are skipped below, so m=1 yields
        // n = 0 and 1.
        std::vector<uint32_t> cols = {0, 1, 2, m > 0 ? m - 1 : 0, m};
        std::sort(cols.begin(), cols.end());
        cols.erase(std::unique(cols.begin(), cols.end()), cols.end());
        for (uint32_t n : cols) {
            if (n > m) continue;
            for (int values = 0; values < 2; ++values) {
                for (int where = 0; where < 3; ++where) {
                    // mode 0 both outputs new; 1 result over the operand, grown to m*m; 2 result2
                    // over the operand, already m*n.
                    for (int mode = 0; mode < 3; ++mode) {
                        const bool in_b = where != 0;
                        builder k('h', in_b ? 7 : m, in_b ? 7 : n, in_b ? m : 0, in_b ? n : 0);
                        const int operand = k.operand(size_t{m} * n);
                        if (in_b) {
                            k.c.b = operand;
                            k.c.a = where == 2 ? kForbidden : kNull;
                        } else {
                            k.c.a = operand;
                        }
                        k.c.result = k.result_into(mode == 1 ? operand : kNull, size_t{m} * m);
                        k.c.result2 = k.result_into(mode == 2 ? operand : kNull, size_t{m} * n);
                        out.push_back(k.done(values));
                    }
                }
            }
        }
    }
}

// Calls that the checks must reject, with zero-element buffers where a count is 0 (in the
// guard-page run these point at an inaccessible page).
void rejected_cases(char op, std::vector<call_case> &out) {
    // rejection_difference later expects these calls to return status, swaps 0 when counted, and
    // every slot exactly as initial_slots made it.
    auto add = [&](builder k, int32_t status) {
        k.c.rejected_with = status;
        call_case c = k.done();
        c.name += status == MATRIX_BAD_ARGUMENT ? " (bad argument)" : " (shape mismatch)";
        out.push_back(c);
    };
    // Two operands in separate slots, a new result of the given size, and result2 forbidden.
    auto two = [&](uint32_t ar, uint32_t ac, uint32_t br, uint32_t bc, size_t result, int32_t status) {
        builder k(op, ar, ac, br, bc);
        k.c.a = k.operand(size_t{ar} * ac);
        k.c.b = k.operand(size_t{br} * bc);
        k.c.result = k.output(result);
        k.c.result2 = kForbidden;
        add(k, status);
    };
    // One operand in a or b. both also fills b, which the single-operand operations reject as a
    // bad argument.
    auto one = [&](bool in_b, uint32_t rows, uint32_t cols, bool both, int32_t status) {
        builder k(op, in_b ? 0 : rows, in_b ? 0 : cols, in_b || both ? rows : 0, in_b || both ? cols : 0);
        const int operand = k.operand(size_t{rows} * cols);
        (in_b ? k.c.b : k.c.a) = operand;
        if (both) k.c.b = k.operand(size_t{rows} * cols);
        // For 'h' the outputs are m x m and m x n, the same sizes the accepted Householder cases
        // use.
        k.c.result = k.output(op == 'h' ? size_t{rows} * rows : size_t{rows} * cols);
        k.c.result2 = op == 'h' ? k.output(size_t{rows} * cols) : kForbidden;
        add(k, status);
    };
    switch (op) {
    case '+': case '-':
        // First a 2x3 with a 3x2, then counts of 0, each with the status the case expects.
        two(2, 3, 3, 2, 6, MATRIX_SHAPE_MISMATCH);
        two(0, 3, 0, 3, 0, MATRIX_BAD_ARGUMENT);
        two(2, 3, 2, 0, 6, MATRIX_BAD_ARGUMENT);
        break;
    case '.':
        two(1, 3, 1, 3, 3, MATRIX_SHAPE_MISMATCH);
        two(2, 2, 1, 2, 4, MATRIX_SHAPE_MISMATCH);
        two(0, 1, 1, 1, 0, MATRIX_BAD_ARGUMENT);
        break;
    case '*':
        two(2, 3, 2, 3, 6, MATRIX_SHAPE_MISMATCH);
        two(2, 0, 0, 2, 4, MATRIX_BAD_ARGUMENT);
        break;
    case 'x': case 'd': case 'f':
        one(false, 2, 3, false, MATRIX_SHAPE_MISMATCH);
        one(true, 3, 2, false, MATRIX_SHAPE_MISMATCH);
        one(false, 0, 0, false, MATRIX_BAD_ARGUMENT);
        one(true, 0, 3, false, MATRIX_BAD_ARGUMENT);
        one(false, 3, 3, true, MATRIX_BAD_ARGUMENT);
        break;
    case 'i':
        one(false, 2, 3, false, MATRIX_SHAPE_MISMATCH);
        one(true, 0, 3, false, MATRIX_SHAPE_MISMATCH);
        break;
    case 'h':
        one(false, 2, 3, false, MATRIX_SHAPE_MISMATCH);
        one(true, 0, 1, false, MATRIX_SHAPE_MISMATCH);
        {
            // result2 is left at kNull here, unlike the other 'h' cases.
            builder k(op, 3, 2, 0, 0);  // result2 null
            k.c.a = k.operand(6);
            k.c.result = k.output(9);
            add(k, MATRIX_BAD_ARGUMENT);
        }
        break;
    case 'v': case 't':
        // variant 0: a 2x3, no companion (mismatch). 1: 3x3 a, 2x2 companion (mismatch). 2: 3x2
        // companion, result2 null (bad argument).
        for (int variant = 0; variant < 3; ++variant) {
            // 2x3 a; a companion with another row count; a companion without result2.
            const uint32_t n = 3;
            builder k(op, variant == 0 ? 2 : n, n, variant == 0 ? 0 : (variant == 1 ? 2 : n), variant == 0 ? 0 : 2);
            k.c.a = k.operand(size_t{k.c.a_rows} * n);
            if (variant != 0) k.c.b = k.operand(size_t{k.c.b_rows} * 2);
            k.c.result = k.output(size_t{n} * n);
            k.c.result2 = variant == 1 ? k.output(size_t{n} * 2) : (variant == 0 ? kForbidden : kNull);
            add(k, variant == 2 ? MATRIX_BAD_ARGUMENT : MATRIX_SHAPE_MISMATCH);
        }
        break;
    default:
        break;
    }
}

// A fixed 64-bit scrambling by xor-shifts and multiplications. initial_slots uses it both to hash
// a case name into a seed and to derive each element from that seed.
uint64_t mix(uint64_t x) {
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ULL;
    x ^= x >> 33;
    return x;
}

}  // namespace

// Only the two output indices count. The negative markers kNull and kForbidden are never written
// slots.
bool call_case::writes(int slot) const {
    return slot >= 0 && (slot == result || slot == result2);
}

const std::vector<char> &operations() {
    // The order here matches the names in operation_name index for index, so a new operation needs
    // an entry in both.
    static const std::vector<char> ops = {'+', '-', '.', '*', 'x', 'v', 't', 'd', 'i', 'f', 'h'};
    return ops;
}

std::string operation_name(char op) {
    static const char *const names[] = {"plus",          "minus",       "scale",   "product",
                                        "transpose",     "pivot",       "triangularize",
                                        "determinant",   "inverse",     "factorize", "householder"};
    const auto &ops = operations();
    for (size_t k = 0; k < ops.size(); ++k) {
        if (ops[k] == op) return names[k];
    }
    return "unknown";
}

std::vector<call_case> cases_for(char op) {
    // Only whether the variable exists matters, not its value. The rejected calls are appended in
    // either mode.
    const bool small = std::getenv("DORVANE_ROBUST_SMALL") != nullptr;
    std::vector<call_case> out;
    switch (op) {
    case '+': case '-': elementwise_cases(op, small, out); break;
    case '.': scale_cases(small, out); break;
    case '*': product_cases(small, out); break;
    case 'x': case 'd': case 'f': single_operand_cases(op, small, out); break;
    case 'v': case 't': row_operation_cases(op, small, out); break;
    case 'i': inverse_cases(small, out); break;
    case 'h': householder_cases(small, out); break;
    default: break;
    }
    rejected_cases(op, out);
    return out;
}

// Deterministic: the same case always gets the same bits, so a reference run and a refused run
// start alike.
std::vector<std::vector<double>> initial_slots(const call_case &c) {
    std::vector<std::vector<double>> slots;
    uint64_t seed = 0;
    // Each character of the name feeds the running seed, so cases differing only in their name
    // still get different data.
    for (char ch : c.name) seed = mix(seed ^ static_cast<unsigned char>(ch));
    for (size_t s = 0; s < c.slot_size.size(); ++s) {
        std::vector<double> v(c.slot_size[s], canary());
        if (c.slot_is_operand[s]) {
            for (size_t k = 0; k < v.size(); ++k) {
                // The slot index times a constant, plus the element index, keeps every element of
                // every slot on a distinct input.
                const uint64_t r = mix(seed + s * 0x9e3779b97f4a7c15ULL + k);
                // Multiples of 2^-10 in (-8, 8): no rounding in the operands themselves.
                double x = static_cast<double>(static_cast<int64_t>(r % 16383) - 8191) / 1024.0;
                // Zero-sprinkled cases turn roughly half of the elements after the first into +0
                // or -0, with one bit of r choosing the sign.
                if (c.values == 1 && (r >> 40) % 2 == 0 && k != 0) x = (r >> 41) % 2 ? 0.0 : -0.0;
                // The comparison is also true for -0.0, so the leading element is never a zero of
                // either sign.
                if (x == 0.0 && k == 0) x = 1.0;  // a non-zero leading element, so that 'f' runs
                v[k] = x;
            }
        }
        slots.push_back(std::move(v));
    }
    return slots;
}

namespace {
// Markers map to null or to the forbidden buffer; any other index is a slot.
double *pointer_for(int arg, const std::vector<double *> &slots, double *forbidden) {
    if (arg == kNull) return nullptr;
    if (arg == kForbidden) return forbidden;
    return slots[arg];
}
}  // namespace

// The four pointers in call order: a, b, result, result2.
call_pointers pointers_for(const call_case &c, const std::vector<double *> &slots, double *forbidden) {
    return {pointer_for(c.a, slots, forbidden), pointer_for(c.b, slots, forbidden),
            pointer_for(c.result, slots, forbidden), pointer_for(c.result2, slots, forbidden)};
}

// swaps starts at the canary. When the case does not count swaps a null pointer is passed, so
// o.swaps stays the canary, as expected_after_refusal assumes.
outcome run_on(const call_case &c, entry_fn entry, const std::vector<double *> &slots, double *forbidden) {
    int32_t swaps = testing_support::kSwapsCanary;
    const call_pointers p = pointers_for(c, slots, forbidden);
    outcome o;
    o.status = entry(c.op, p.a, c.a_rows, c.a_cols, p.b, c.b_rows, c.b_cols, p.result, p.result2,
                     c.with_swaps ? &swaps : nullptr);
    o.swaps = swaps;
    // Copies slot_size elements from each slot, leaving out any trailing canary placed by the
    // caller.
    for (size_t s = 0; s < slots.size(); ++s) {
        o.slots.emplace_back(slots[s], slots[s] + c.slot_size[s]);
    }
    return o;
}

// Builds fresh buffers on every call, so a run never sees writes from an earlier run.
outcome run_plain(const call_case &c, entry_fn entry, bool *outside_intact) {
    // Each slot is followed by a canary (which also gives a zero-element slot a non-null address).
    std::vector<std::vector<double>> data = initial_slots(c);
    std::vector<double *> pointers;
    for (auto &v : data) {
        v.push_back(canary());
        pointers.push_back(v.data());
    }
    // Sixteen canaries passed for every kForbidden argument. They must all survive for the run to
    // count as intact.
    std::vector<double> forbidden = testing_support::canaries(16);
    outcome o = run_on(c, entry, pointers, forbidden.data());
    if (outside_intact != nullptr) {
        bool intact = testing_support::untouched(forbidden);
        // Compared as bits, so even a NaN written over the trailing canary is caught.
        for (const auto &v : data) intact = intact && testing_support::bits(v.back()) == testing_support::kCanaryBits;
        *outside_intact = intact;
    }
    return o;
}

// Reports only the first difference, checking status, then swaps, then slots in index order. Slots
// past the end of ignored are always compared.
std::string difference(const outcome &expected, const outcome &actual, const std::vector<bool> &ignored) {
    if (expected.status != actual.status) {
        return "status " + std::to_string(actual.status) + ", expected " + std::to_string(expected.status);
    }
    if (expected.swaps != actual.swaps) {
        return "*swaps " + std::to_string(actual.swaps) + ", expected " + std::to_string(expected.swaps);
    }
    for (size_t s = 0; s < expected.slots.size(); ++s) {
        if (s < ignored.size() && ignored[s]) continue;
        const auto &e = expected.slots[s];
        const auto &a = actual.slots[s];
        if (e.size() != a.size()) return "slot " + std::to_string(s) + " has another size";
        // Compared bit by bit, so +0 against -0 or differing NaNs count as differences.
        for (size_t k = 0; k < e.size() && k < a.size(); ++k) {
            if (testing_support::bits(e[k]) != testing_support::bits(a[k])) {
                return "slot " + std::to_string(s) + " element " + std::to_string(k) + ": " +
                       testing_support::describe(a[k]) + ", expected " + testing_support::describe(e[k]);
            }
        }
    }
    return {};
}

std::string rejection_difference(const call_case &c, const outcome &actual) {
    // Cases meant to succeed give no rejection text here.
    if (c.rejected_with == 0) return {};
    const outcome expected{c.rejected_with, c.with_swaps ? 0 : testing_support::kSwapsCanary, initial_slots(c)};
    return difference(expected, actual);
}

}  // namespace robust
