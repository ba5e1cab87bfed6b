// SPDX-License-Identifier: MIT
// A host process in which another module exports a function named `matrix` that comes first in
// the symbol lookup order: this program itself (built with -rdynamic, defining its own `matrix`
// that returns 99), or a preloaded library (LD_PRELOAD of impostor.c). The library is loaded the
// way a plug-in host loads it, dlopen with RTLD_LOCAL, and reached through dlsym. The operations
// whose definition nests other operations ("d" and "i" nest "t"; the literal path of "h", taken
// when the operand holds a NaN, nests "*" and ".") must still give the right bits: their nested
// calls must stay inside the library.
//
//   dorvane_host_* LIBRARY     exits 0 when every case gives the bits of the reference build
//
// Expected outputs come from the reference build of the same sources, linked into this program
// (its entry has another name, so nothing can capture its calls); "d" and "i" are also checked
// against known values. The NaN of "h" reaches every element of Q and R through the reflector of
// the step whose column holds it, so every output is a NaN that arithmetic produced: an output
// left unwritten (the canary) or holding values that no nested product reached differs.
#include <dlfcn.h>

#include <cstdio>
#include <string>
#include <vector>

#include "harness.h"

using testing_support::bits;
using testing_support::entry_fn;
using testing_support::from_bits;

#if defined(DORVANE_HOST_EXPORTS_MATRIX)
// The host's own function of the same common name, exported by the executable.
extern "C" int32_t matrix(int32_t, const double *, uint32_t, uint32_t, const double *, uint32_t, uint32_t, double *,
                          double *, int32_t *) {
    return 99;
}
#endif

namespace {

using vec = std::vector<double>;

struct nested_case {
    const char *name;
    char op;
    uint32_t rows, cols;
    vec operand;
    size_t result_size, result2_size;
    uint64_t first_result_bits;  // the known value of result[0], or 0 when only compared
};

const double kNaN = from_bits(0x7ff8000000000000ULL);

std::vector<nested_case> cases() {
    const vec a = {1, 2, 3, 2, 5, 1, 4, 1, 2};
    const vec tall = {2, -1, 0.5, 1, 3, -2, 0, 1, 4, -1, 2, 1, 3, 0.25, kNaN};
    return {
        {"d of [[1,2,3],[2,5,1],[4,1,2]] is -45", 'd', 3, 3, a, 1, 0, bits(-45.0)},
        {"i of [[1,2,3],[2,5,1],[4,1,2]] starts with -0.2", 'i', 3, 3, a, 9, 0, bits(-0.2)},
        {"h of a 5x3 operand holding a NaN (the literal path)", 'h', 5, 3, tall, 25, 15, 0},
    };
}

struct outcome {
    int32_t status;
    int32_t swaps;
    vec result, result2;
};

outcome run(entry_fn entry, const nested_case &c) {
    outcome o{0, testing_support::kSwapsCanary, vec(c.result_size, testing_support::canary()),
              vec(c.result2_size, testing_support::canary())};
    vec operand = c.operand;
    o.status = entry(c.op, operand.data(), c.rows, c.cols, nullptr, 0, 0, o.result.data(),
                     o.result2.empty() ? nullptr : o.result2.data(), &o.swaps);
    return o;
}

// Empty when `actual` has the status, counter and every element of `expected`.
std::string difference(const outcome &expected, const outcome &actual) {
    char text[160];
    if (actual.status != expected.status) {
        std::snprintf(text, sizeof text, "status %d, expected %d", actual.status, expected.status);
        return text;
    }
    if (actual.swaps != expected.swaps) {
        std::snprintf(text, sizeof text, "*swaps %d, expected %d", actual.swaps, expected.swaps);
        return text;
    }
    const vec *pairs[2][2] = {{&expected.result, &actual.result}, {&expected.result2, &actual.result2}};
    for (int r = 0; r < 2; ++r) {
        for (size_t k = 0; k < pairs[r][0]->size(); ++k) {
            const uint64_t e = bits((*pairs[r][0])[k]), a = bits((*pairs[r][1])[k]);
            if (!testing_support::same_value_bits(e, a)) {
                std::snprintf(text, sizeof text, "%s[%zu] is 0x%016llx, expected 0x%016llx", r == 0 ? "result" : "result2",
                              k, static_cast<unsigned long long>(a), static_cast<unsigned long long>(e));
                return text;
            }
        }
    }
    return "";
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s LIBRARY\n", argv[0]);
        return 2;
    }
    // The setting must capture: a call of `matrix` looked up in the process's global scope
    // reaches the other module's function.
    const auto global = reinterpret_cast<entry_fn>(dlsym(RTLD_DEFAULT, "matrix"));
    if (global == nullptr || global('+', nullptr, 0, 0, nullptr, 0, 0, nullptr, nullptr, nullptr) != 99) {
        std::printf("no module of this process exports a `matrix` returning 99: nothing is tested\n");
        return 2;
    }
    void *library = dlopen(argv[1], RTLD_LOCAL | RTLD_NOW);
    if (library == nullptr) {
        std::printf("cannot load %s: %s\n", argv[1], dlerror());
        return 2;
    }
    const auto entry = reinterpret_cast<entry_fn>(dlsym(library, "matrix"));
    if (entry == nullptr || entry == global) {
        std::printf("%s: its own `matrix` was not found\n", argv[1]);
        return 2;
    }
    int passed = 0, failed = 0;
    for (const nested_case &c : cases()) {
        const outcome expected = run(dorvane_reference_matrix, c);
        const outcome actual = run(entry, c);
        std::string problem = difference(expected, actual);
        if (problem.empty() && expected.status != MATRIX_OK) {
            problem = "the reference gives status " + std::to_string(expected.status) + ", the case expects MATRIX_OK";
        }
        if (problem.empty() && c.first_result_bits != 0 && bits(actual.result[0]) != c.first_result_bits) {
            char text[96];
            std::snprintf(text, sizeof text, "result[0] is %.17g, expected %.17g", actual.result[0],
                          from_bits(c.first_result_bits));
            problem = text;
        }
        if (problem.empty()) {
            ++passed;
            std::printf("ok      %c: %s\n", c.op, c.name);
        } else {
            ++failed;
            std::printf("FAILED  %c: %s: %s\n", c.op, c.name, problem.c_str());
        }
    }
    dlclose(library);
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
