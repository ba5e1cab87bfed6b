// SPDX-License-Identifier: MIT
// Times `matrix` without any framework, so that the same program builds natively against
// libdorvane.so and for Windows with mingw-w64 (32-bit and 64-bit), where no benchmark library
// or OpenBLAS exists. On Windows the program loads dorvane.dll by name from its own folder and
// looks `matrix` up by name, the way a client does; elsewhere it links the shared library.
//
//   dorvane_harness [--quick] [--repetitions N] [--min-time SECONDS] [--ops "*tdifFh+x"]
//                   [--sizes 32,64,...] [--h-up-to N]
//
// Every operation runs on n x n operands (diagonally dominant for "t", "d", "i", "f"), the
// results apart from the operands. After one call to warm up, a second one is timed, and a
// sample is as many calls as that time says take at least --min-time seconds (wall clock: the
// only clock fine enough under wine); the figure is the median time per call over --repetitions
// samples. "h" does n^4-order work (the products its definition requires), so by default it
// stops at 512. "F" is "f" in place: each call first copies the operand into the result (its time
// counted too) and factorizes it there. --quick: sizes 32 and 64, one sample of one call each: a
// smoke test, not a measurement.
//
// Output: a header, then one line per measurement:
//   result <op> <n> <median seconds per call> <calls per sample> <samples>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#define DORVANE_STATIC  // the declaration only; the entry is looked up at run time
#endif
#include "dorvane.h"

namespace {

using entry_fn = int32_t(DORVANE_CALL *)(int32_t, const double *, uint32_t, uint32_t, const double *, uint32_t,
                                         uint32_t, double *, double *, int32_t *);

entry_fn find_entry() {
#ifdef _WIN32
    HMODULE library = LoadLibraryA("dorvane.dll");
    if (library == nullptr) {
        std::fprintf(stderr, "cannot load dorvane.dll (error %lu)\n", GetLastError());
        std::exit(1);
    }
    FARPROC symbol = GetProcAddress(library, "matrix");
    if (symbol == nullptr) {
        std::fprintf(stderr, "dorvane.dll has no export named matrix (error %lu)\n", GetLastError());
        std::exit(1);
    }
    return reinterpret_cast<entry_fn>(reinterpret_cast<void *>(symbol));
#else
    return &matrix;
#endif
}

const char *build_name() {
#if defined(_WIN32) && defined(_WIN64)
    return "x64 DLL";
#elif defined(_WIN32)
    return "32-bit DLL";
#else
    return sizeof(void *) == 8 ? "64-bit .so" : "32-bit .so";
#endif
}

double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Values in [-1, 1) from a fixed sequence, the same in every build; with `dominant`, n added to
// the diagonal.
std::vector<double> operand(size_t n, uint64_t seed, bool dominant) {
    std::vector<double> m(n * n);
    uint64_t x = seed * 0x9e3779b97f4a7c15ULL + 1;
    for (double &v : m) {
        x = x * 6364136223846793005ULL + 1442695040888963407ULL;
        v = static_cast<double>(x >> 11) * 0x1p-52 - 1.0;
    }
    for (size_t i = 0; dominant && i < n; ++i) {
        m[i * n + i] += static_cast<double>(n);
    }
    return m;
}

struct job {
    entry_fn entry;
    char op;
    size_t n;
    std::vector<double> a, b, r, r2;

    job(entry_fn e, char o, size_t size)
        : entry(e),
          op(o),
          n(size),
          a(operand(size, 1, o == 't' || o == 'd' || o == 'i' || o == 'f' || o == 'F')),
          b(o == '*' || o == '+' ? operand(size, 2, false) : std::vector<double>()),
          r(size * size),
          r2(o == 'h' ? size * size : 0) {}

    int32_t call() {
        const uint32_t d = static_cast<uint32_t>(n);
        if (op == 'F') {
            // "f" in place: the operand copied into the result, which the call then factorizes.
            std::memcpy(r.data(), a.data(), n * n * sizeof(double));
            return entry('f', r.data(), d, d, nullptr, 0, 0, r.data(), nullptr, nullptr);
        }
        const bool two = op == '*' || op == '+';
        return entry(op, a.data(), d, d, two ? b.data() : nullptr, two ? d : 0, two ? d : 0, r.data(),
                     op == 'h' ? r2.data() : nullptr, nullptr);
    }
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t k = v.size();
    return k % 2 ? v[k / 2] : 0.5 * (v[k / 2 - 1] + v[k / 2]);
}

std::vector<size_t> parse_sizes(const char *text) {
    std::vector<size_t> sizes;
    for (const char *p = text; *p != '\0';) {
        char *end = nullptr;
        const unsigned long v = std::strtoul(p, &end, 10);
        if (end == p) break;
        if (v > 0) sizes.push_back(v);
        p = *end == ',' ? end + 1 : end;
    }
    return sizes;
}

}  // namespace

int main(int argc, char **argv) {
    bool quick = false;
    int repetitions = 5;
    double min_time = 0.05;
    std::string ops = "*tdifh+x";
    std::vector<size_t> sizes = {32, 64, 128, 256, 512, 1024, 2048};
    size_t h_up_to = 512;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool has_value = i + 1 < argc;
        if (arg == "--quick") {
            quick = true;
        } else if (arg == "--repetitions" && has_value) {
            repetitions = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--min-time" && has_value) {
            min_time = std::atof(argv[++i]);
        } else if (arg == "--ops" && has_value) {
            ops = argv[++i];
        } else if (arg == "--sizes" && has_value) {
            sizes = parse_sizes(argv[++i]);
        } else if (arg == "--h-up-to" && has_value) {
            h_up_to = static_cast<size_t>(std::strtoul(argv[++i], nullptr, 10));
        } else {
            std::fprintf(stderr,
                         "usage: %s [--quick] [--repetitions N] [--min-time SECONDS] [--ops \"*tdifFh+x\"] "
                         "[--sizes 32,64,...] [--h-up-to N]\n",
                         argv[0]);
            return 2;
        }
    }
    if (quick) {
        repetitions = 1;
        min_time = 0;
        sizes = {32, 64};
    }
    const entry_fn entry = find_entry();
    std::printf("build %s\nrepetitions %d\nmin_time %g\n", build_name(), repetitions, min_time);
    std::fflush(stdout);
    int failures = 0;
    for (const char op : ops) {
        if (std::strchr("*tdifFh+x", op) == nullptr) {
            std::fprintf(stderr, "unknown operation '%c'\n", op);
            return 2;
        }
        for (const size_t n : sizes) {
            if (op == 'h' && n > h_up_to) continue;
            job j(entry, op, n);
            int32_t status = j.call();  // warm-up: first touch of the result, the CPU's level
            double t0 = now();
            status |= j.call();  // the time of one call, for the number of calls per sample
            const double first = now() - t0;
            if (status != MATRIX_OK) {
                std::fprintf(stderr, "'%c' at %zu: status %d\n", op, n, static_cast<int>(status));
                ++failures;
                continue;
            }
            const long calls = first > 0 && min_time > 0 ? std::max(1L, static_cast<long>(min_time / first) + 1) : 1;
            std::vector<double> per_call;
            for (int s = 0; s < repetitions; ++s) {
                t0 = now();
                for (long c = 0; c < calls; ++c) {
                    status |= j.call();
                }
                per_call.push_back((now() - t0) / static_cast<double>(calls));
            }
            if (status != MATRIX_OK) {
                std::fprintf(stderr, "'%c' at %zu: status %d\n", op, n, static_cast<int>(status));
                ++failures;
                continue;
            }
            std::printf("result %c %zu %.9g %ld %d\n", op, n, median(per_call), calls, repetitions);
            std::fflush(stdout);
        }
    }
    return failures == 0 ? 0 : 1;
}
