// SPDX-License-Identifier: MIT
// libFuzzer target for `matrix`. The input chooses the operation byte (any byte, and any upper
// bits), which pointers are null, small dimensions (coherent for the operation or not), one of
// the operation's allowed ways for outputs to coincide with inputs, the values (from a palette
// of signed zeros, infinities, NaNs with payloads, subnormals, huge and tiny values and rounding
// ties) and optionally one scratch request to refuse.
//
// Every buffer is a heap block of exactly the size its shape implies, so AddressSanitizer reports
// any touch outside a shape; a buffer that the operation must neither read nor write is a block
// of zero bytes. The target checks that the status is one the operation may return, that
// MATRIX_NO_MEMORY comes exactly when a request was refused, that every block is released, that
// the exchange counter is in range, and that buffers that must not change keep their contents.
//
// Differential mode: every call that refuses no request runs a second time, on fresh copies of
// the same buffers with the same coincidences, through the reference build of the library (the
// straightforward loops only), and status, counter and every element of every buffer must be the
// same bits (a NaN that arithmetic produced is compared as a NaN: its payload depends on the
// order of the operands inside one instruction).
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "harness.h"
#include "special_values.h"
#include "test_heap.h"

namespace {

using testing_support::bits;
using testing_support::from_bits;
using testing_support::kCanaryBits;

// The values a call's elements take: the tests' special values (special_values.h) and, beside
// them, ordinary numbers whose sums and products round, tie and cancel.
const uint64_t kOrdinaryBits[] = {
    0x8000000000000001ULL,  // the smallest subnormal's negative
    0x4000000000000000ULL,  // 2
    0x4008000000000000ULL,  // 3
    0xc008000000000000ULL,  // -3
    0x3fb999999999999aULL,  // 0.1
    0x3fd5555555555555ULL,  // 1/3
    0x4340000000000001ULL,  // 2^53 + 2
    0x3fefffffffffffffULL,  // 1 - 2^-53
    0x3fe8000000000000ULL,  // 0.75
    0xc01c000000000000ULL,  // -7
    0x4024000000000000ULL,  // 10
    0xbca0000000000000ULL,  // -2^-53
};
constexpr uint32_t kOrdinaryCount = sizeof kOrdinaryBits / sizeof kOrdinaryBits[0];
constexpr uint32_t kPaletteCount = testing_support::kSpecialValueCount + kOrdinaryCount;

uint64_t palette_bits(uint32_t k) {
    return k < testing_support::kSpecialValueCount ? testing_support::kSpecialValueBits[k]
                                                   : kOrdinaryBits[k - testing_support::kSpecialValueCount];
}

class input {
public:
    input(const uint8_t *data, size_t size) : data_(data), size_(size) {}
    uint8_t byte(uint8_t otherwise = 0) { return pos_ < size_ ? data_[pos_++] : otherwise; }
    double value(size_t k) { return from_bits(palette_bits(byte(static_cast<uint8_t>(k * 7 + 13)) % kPaletteCount)); }

private:
    const uint8_t *data_;
    size_t size_;
    size_t pos_ = 0;
};

constexpr int kNull = -1;
constexpr int kForbidden = -2;

struct slot {
    size_t size;
    bool operand;  // starts with values (read by the call), otherwise with canaries
};

[[noreturn]] void fail(const char *what, char op) {
    fprintf(stderr, "matrix '%c': %s\n", op, what);
    abort();
}

char fold(uint8_t low) {
    switch (low) {
    case 'X': case 'T': case 'I': case 'D': case 'F': case 'V': case 'H':
        return static_cast<char>(low - 'A' + 'a');
    default:
        return static_cast<char>(low);
    }
}

bool allowed_status(char op, int32_t s) {
    switch (op) {
    case '+': case '-': case '.': case 'x':
        return s == MATRIX_OK || s == MATRIX_SHAPE_MISMATCH || s == MATRIX_BAD_ARGUMENT;
    case '*': case 'v': case 't': case 'd': case 'h':
        return s == MATRIX_OK || s == MATRIX_SHAPE_MISMATCH || s == MATRIX_BAD_ARGUMENT || s == MATRIX_NO_MEMORY;
    case 'i':
        return s == MATRIX_OK || s == MATRIX_ZERO_DIVISOR || s == MATRIX_SHAPE_MISMATCH ||
               s == MATRIX_BAD_ARGUMENT || s == MATRIX_NO_MEMORY;
    case 'f':
        return s == MATRIX_OK || s == MATRIX_ZERO_DIVISOR || s == MATRIX_ZERO_LEADING ||
               s == MATRIX_SHAPE_MISMATCH || s == MATRIX_BAD_ARGUMENT;
    default:
        return s == MATRIX_UNKNOWN_OPERATION;
    }
}

// The call that the input describes: the operation word (any byte, and any upper bits), which
// pointers are given, the dimensions, how the outputs may coincide with the inputs and which
// scratch request to refuse.
struct call {
    int32_t op_word;
    char op;  // the operation the word selects, for the checks
    bool give_a, give_b, give_result, give_result2, give_swaps;
    uint8_t alias;
    uint32_t ar, ac, br, bc;
    long refuse;  // 0: refuse nothing; n: refuse the nth request
};

// Dimensions that fit the operation, in place of the input's own.
void fit_shapes(call &c) {
    switch (c.op) {
    case '+': case '-': c.br = c.ar; c.bc = c.ac; break;
    case '.': if (c.ar % 2) { c.br = c.bc = 1; } else { c.ar = c.ac = 1; } break;
    case '*': c.br = c.ac; break;
    case 'x': case 'd': case 'f': case 'i': c.ac = c.ar; c.bc = c.br; break;
    case 'v': case 't': c.ac = c.ar; c.br = c.ar; break;
    case 'h': if (c.ac > c.ar) std::swap(c.ar, c.ac); if (c.bc > c.br) std::swap(c.br, c.bc); break;
    default: break;
    }
}

call read_call(input &in) {
    call c{};
    const uint8_t low = in.byte('x');
    c.op_word = static_cast<int32_t>(static_cast<uint32_t>(low) | static_cast<uint32_t>(in.byte()) << 24);
    c.op = fold(low);
    const uint8_t flags = in.byte(0x20);
    c.alias = in.byte() % 8;
    c.ar = in.byte(2) % 7;
    c.ac = in.byte(2) % 7;
    c.br = in.byte(2) % 7;
    c.bc = in.byte(2) % 7;
    c.refuse = in.byte() % 16;
    c.give_a = (flags & 1) == 0;
    c.give_b = (flags & 2) == 0;
    c.give_result = (flags & 4) == 0;
    c.give_result2 = (flags & 8) == 0;
    c.give_swaps = (flags & 16) == 0;
    if ((flags & 32) != 0) {
        fit_shapes(c);
    }
    return c;
}

// Whether b is the operand of a one-operand operation ('i' and 'h' take b when it is given, the
// others when a is not).
bool b_is_operand(const call &c) {
    return (c.op == 'i' || c.op == 'h') ? c.give_b : (!c.give_a && c.give_b);
}

// The number of elements of each output, and whether the operation may write result2 at all.
struct output_sizes {
    size_t result = 4, result2 = 0;
    bool result2_used = false;
};

output_sizes outputs_of(const call &c) {
    const bool from_b = b_is_operand(c);
    const uint32_t m = from_b ? c.br : c.ar, n = from_b ? c.bc : c.ac;
    output_sizes out;
    switch (c.op) {
    case '+': case '-': out.result = size_t{c.ar} * c.ac; break;
    case '.': out.result = c.br == 1 && c.bc == 1 ? size_t{c.ar} * c.ac : size_t{c.br} * c.bc; break;
    case '*': out.result = size_t{c.ar} * c.bc; break;
    case 'x': case 'f': case 'i': out.result = size_t{m} * n; break;
    case 'd': out.result = 1; break;
    case 'v': case 't':
        out.result = size_t{c.ar} * c.ac;
        out.result2_used = c.give_b;
        out.result2 = size_t{c.ar} * c.bc;
        break;
    case 'h': out.result = size_t{m} * m; out.result2_used = true; out.result2 = size_t{m} * n; break;
    default: out.result2_used = true; out.result2 = 4; break;  // unknown: nothing may be touched
    }
    return out;
}

// The heap blocks of a call, and the block that each pointer argument refers to: an index into
// `slots`, kNull or kForbidden.
struct layout {
    std::vector<slot> slots;
    int a = kNull, b = kNull, result = kNull, result2 = kNull;
};

// One block for each input and each output, or one block for an output and the input that it
// coincides with (in one of the ways the operation allows).
layout place_buffers(const call &c) {
    const output_sizes out = outputs_of(c);
    layout l;
    auto add = [&](size_t count, bool operand) {
        l.slots.push_back({count, operand});
        return static_cast<int>(l.slots.size() - 1);
    };
    const bool a_forbidden = (c.op == 'i' || c.op == 'h') && c.give_b;
    l.a = !c.give_a ? kNull : a_forbidden ? kForbidden : add(size_t{c.ar} * c.ac, true);
    l.b = c.give_b ? add(size_t{c.br} * c.bc, true) : kNull;
    const int scaled = c.br == 1 && c.bc == 1 ? l.a : l.b;
    const int operand = b_is_operand(c) ? l.b : l.a;
    // Where the outputs go: a fresh buffer, or an input where the operation allows it.
    int result_on = kNull, result2_on = kNull;
    switch (c.op) {
    case '+': case '-': case '*':
        if (c.alias == 1) result_on = l.a;
        if (c.alias == 2) result_on = l.b;
        if (c.alias >= 3 && l.a >= 0 && l.b >= 0) {
            l.slots[l.a].size = std::max(l.slots[l.a].size, l.slots[l.b].size);
            l.slots.pop_back();
            l.b = l.a;
            if (c.alias == 4) result_on = l.a;
        }
        break;
    case '.':
        if (c.alias == 1) result_on = scaled;
        if (c.alias == 2 && out.result == 1) result_on = scaled == l.a ? l.b : l.a;
        break;
    case 'x': case 'd': case 'f': case 'i':
        if (c.alias == 1) result_on = operand;
        break;
    case 'v': case 't':
        if (c.alias & 1) result_on = l.a;
        if (c.alias & 2) result2_on = l.b;
        break;
    case 'h':
        if (c.alias == 1) result_on = operand;
        if (c.alias == 2) result2_on = operand;
        break;
    default:
        break;
    }
    if (c.give_result) {
        if (result_on >= 0) {
            l.result = result_on;
            l.slots[l.result].size = std::max(l.slots[l.result].size, out.result);
        } else {
            l.result = add(out.result, false);
        }
    }
    if (c.give_result2) {
        if (!out.result2_used) {
            l.result2 = kForbidden;
        } else if (result2_on >= 0) {
            l.result2 = result2_on;
            l.slots[l.result2].size = std::max(l.slots[l.result2].size, out.result2);
        } else {
            l.result2 = add(out.result2, false);
        }
    }
    return l;
}

// The blocks, each of exactly its size, and what each held before the call; the block of zero
// bytes stands for a buffer that the operation must neither read nor write.
struct buffers {
    std::vector<std::vector<double>> initial;
    std::vector<double *> memory;
    double *forbidden = nullptr;

    double *pointer(int arg) const { return arg == kNull ? nullptr : arg == kForbidden ? forbidden : memory[arg]; }
};

// Operand values from the input, canaries in output-only blocks.
buffers fill_buffers(input &in, const layout &l) {
    buffers buf;
    buf.initial.resize(l.slots.size());
    buf.memory.resize(l.slots.size());
    size_t k = 0;
    for (size_t s = 0; s < l.slots.size(); ++s) {
        for (size_t e = 0; e < l.slots[s].size; ++e) {
            buf.initial[s].push_back(l.slots[s].operand ? in.value(k++) : from_bits(kCanaryBits));
        }
        buf.memory[s] = static_cast<double *>(malloc(l.slots[s].size * sizeof(double)));
        if (l.slots[s].size != 0) memcpy(buf.memory[s], buf.initial[s].data(), l.slots[s].size * sizeof(double));
    }
    buf.forbidden = static_cast<double *>(malloc(0));
    return buf;
}

void release(buffers &buf) {
    for (double *p : buf.memory) free(p);
    free(buf.forbidden);
}

struct outcome {
    int32_t status;
    int32_t swaps;
    bool refused;  // the chosen scratch request was made and refused
};

// The library on the counting allocator, refusing the chosen request.
outcome call_library(const call &c, const layout &l, const buffers &buf) {
    outcome o{};
    o.swaps = testing_support::kSwapsCanary;
    test_heap::reset();
    test_heap::fail_request(c.refuse);
    o.status = matrix(c.op_word, buf.pointer(l.a), c.ar, c.ac, buf.pointer(l.b), c.br, c.bc, buf.pointer(l.result),
                      buf.pointer(l.result2), c.give_swaps ? &o.swaps : nullptr);
    o.refused = test_heap::failure_delivered();
    return o;
}

// The status is one the operation may return, MATRIX_NO_MEMORY comes exactly when a request was
// refused, every block is released, and the exchange counter is in range.
void check_status(const call &c, const outcome &o) {
    if (!allowed_status(c.op, o.status)) fail("a status outside the operation's set", c.op);
    if (o.refused && o.status != MATRIX_NO_MEMORY) fail("a refused request without MATRIX_NO_MEMORY", c.op);
    if (!o.refused && o.status == MATRIX_NO_MEMORY) fail("MATRIX_NO_MEMORY with no refused request", c.op);
    if (test_heap::outstanding() != 0) fail("a scratch block not released", c.op);
    if (c.give_swaps) {
        const bool counts = (c.op == 'v' || c.op == 't') && (o.status == MATRIX_OK || o.status == MATRIX_NO_MEMORY);
        const int32_t most = counts && c.ar > 0 ? static_cast<int32_t>(c.ar) - 1 : 0;
        if (o.swaps < 0 || o.swaps > most) fail("the exchange counter out of range", c.op);
    }
}

// Buffers that must not change keep their contents: every input that is not also an output, and
// every output after a call that may write nothing.
void check_unchanged_buffers(const call &c, const layout &l, const buffers &buf, const outcome &o) {
    // What may have changed: nothing after an argument error or an unknown operation, nothing
    // when '*' or 'd' or the first scratch blocks of 'i' and 'h' are refused.
    const bool nothing_written =
        o.status == MATRIX_BAD_ARGUMENT || o.status == MATRIX_SHAPE_MISMATCH || o.status == MATRIX_ZERO_LEADING ||
        o.status == MATRIX_UNKNOWN_OPERATION ||
        (o.status == MATRIX_NO_MEMORY &&
         (c.op == '*' || c.op == 'd' || (c.op == 'i' && c.refuse == 1) || (c.op == 'h' && c.refuse <= 2)));
    for (size_t s = 0; s < l.slots.size(); ++s) {
        const bool output = static_cast<int>(s) == l.result || static_cast<int>(s) == l.result2;
        size_t from = 0;
        if (output && !nothing_written) {
            if (c.op != 'd') continue;
            from = 1;  // the determinant writes one element, also over its operand
        }
        for (size_t e = from; e < l.slots[s].size; ++e) {
            if (bits(buf.memory[s][e]) != bits(buf.initial[s][e])) fail("a buffer changed that must not change", c.op);
        }
    }
}

// The same call through the reference build, on fresh copies of the blocks with the same
// coincidences: status, counter and every element of every block must be the same bits.
void compare_with_reference(const call &c, const layout &l, const buffers &buf, const outcome &o) {
    buffers copies;
    copies.memory.resize(l.slots.size());
    for (size_t s = 0; s < l.slots.size(); ++s) {
        copies.memory[s] = static_cast<double *>(malloc(l.slots[s].size * sizeof(double)));
        if (l.slots[s].size != 0) memcpy(copies.memory[s], buf.initial[s].data(), l.slots[s].size * sizeof(double));
    }
    copies.forbidden = buf.forbidden;
    int32_t reference_swaps = testing_support::kSwapsCanary;
    const int32_t reference_status =
        dorvane_reference_matrix(c.op_word, copies.pointer(l.a), c.ar, c.ac, copies.pointer(l.b), c.br, c.bc,
                                 copies.pointer(l.result), copies.pointer(l.result2),
                                 c.give_swaps ? &reference_swaps : nullptr);
    if (o.status != reference_status) fail("a status other than the reference's", c.op);
    if (c.give_swaps && o.swaps != reference_swaps) fail("an exchange count other than the reference's", c.op);
    for (size_t s = 0; s < l.slots.size(); ++s) {
        for (size_t e = 0; e < l.slots[s].size; ++e) {
            if (!testing_support::same_value_bits(bits(buf.memory[s][e]), bits(copies.memory[s][e]))) {
                fail("an element other than the reference's", c.op);
            }
        }
    }
    for (double *p : copies.memory) free(p);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    input in(data, size);
    const call c = read_call(in);
    const layout l = place_buffers(c);
    buffers buf = fill_buffers(in, l);
    const outcome o = call_library(c, l, buf);
    check_status(c, o);
    check_unchanged_buffers(c, l, buf, o);
    if (c.refuse == 0) {  // differential mode: only calls that refused no request
        compare_with_reference(c, l, buf, o);
    }
    release(buf);
    return 0;
}
