// SPDX-License-Identifier: MIT
// How the speed of each operation depends on the cache geometry that the library derives its
// block sizes from: every call runs in the test build whose cache geometry each thread may choose
// (dorvane_paths, tests/support/cache_presets.h), at the CPU's highest kernel level, under every
// preset in turn, and the presets' times are set beside that of the machine's own geometry.
// Framework-free, like bench/harness.cpp.
//
//   dorvane_presets_bench [--quick] [--repetitions N] [--min-time SECONDS] [--ops "*tdfih"]
//                         [--sizes 256,512,...] [--h-sizes 128,256] [--clock cpu|wall]
//
// Every operation runs on n x n operands (diagonally dominant for "t", "d", "i", "f"), the results
// apart from the operands, the same buffers under every preset. Per (operation, size): one call
// under each preset to warm up and to check its bits; the time of one more call under the
// machine's geometry sets how many calls a sample makes (enough for --min-time seconds), the same
// number for every preset. Then --repetitions rounds, each of which takes one sample under every
// preset, one preset after the other (each round starting one preset further on), so that a
// change of the machine's load in the middle of the run falls on all presets alike. The figure of
// a preset is the median time per call over its samples; its ratio is that median over the
// machine's. "h" does n^4-order work and runs at its own sizes (--h-sizes).
//
// Every preset must give the bits of the machine's geometry: after the warm-up call (into outputs
// filled with a canary first) and after every sample, the outputs (result, result2, the exchange
// count and the status) are compared with memcmp to the machine's; any difference is reported
// and the program exits with status 1.
//
// Times are those of the test build: the shipped sources with the kernels' preconditions checked
// and the per-thread level cap and preset; compare the presets with one another, not with the
// shipped library's tables. --clock cpu (the default) times the thread's CPU time, so that time
// other processes take is not counted; --clock wall the wall clock.
// --quick: small sizes, one sample of one call each: a smoke test, not a measurement.
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cache_presets.h"
#include "harness.h"

namespace {

const char *const kLevelNames[] = {"straightforward", "generic", "sse2", "avx2", "avx512"};

bool use_cpu_clock = true;

double now() {
    timespec t;
    clock_gettime(use_cpu_clock ? CLOCK_THREAD_CPUTIME_ID : CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Values in [-1, 1) from a fixed sequence (that of bench/harness.cpp); with `dominant`, n added to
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

// What one call leaves: its outputs and its status.
struct outputs {
    std::vector<double> r, r2;
    int32_t swaps = testing_support::kSwapsCanary;
    int32_t status = -1;

    outputs(size_t n, bool second) : r(n * n), r2(second ? n * n : 0) {}

    void fill_canary() {
        std::fill(r.begin(), r.end(), testing_support::canary());
        std::fill(r2.begin(), r2.end(), testing_support::canary());
        swaps = testing_support::kSwapsCanary;
        status = -1;
    }

    // Where this differs from `other` (the machine's), or nullptr.
    const char *difference(const outputs &other, size_t *index) const {
        *index = 0;
        if (status != other.status) return "the status";
        if (swaps != other.swaps) return "the exchange count";
        if (std::memcmp(r.data(), other.r.data(), r.size() * sizeof(double)) != 0) {
            while (std::memcmp(&r[*index], &other.r[*index], sizeof(double)) == 0) ++*index;
            return "result";
        }
        if (std::memcmp(r2.data(), other.r2.data(), r2.size() * sizeof(double)) != 0) {
            while (std::memcmp(&r2[*index], &other.r2[*index], sizeof(double)) == 0) ++*index;
            return "result2";
        }
        return nullptr;
    }
};

struct job {
    int32_t level;
    char op;
    size_t n;
    std::vector<double> a, b;
    outputs out;

    job(int32_t l, char o, size_t size)
        : level(l),
          op(o),
          n(size),
          a(operand(size, 1, o == 't' || o == 'd' || o == 'i' || o == 'f')),
          b(o == '*' ? operand(size, 2, false) : std::vector<double>()),
          out(size, o == 'h') {}

    void call(int32_t preset) {
        const uint32_t d = static_cast<uint32_t>(n);
        const bool two = op == '*';
        out.status = dorvane_paths_matrix_under(level, preset, op, a.data(), d, d, two ? b.data() : nullptr,
                                                two ? d : 0, two ? d : 0, out.r.data(),
                                                op == 'h' ? out.r2.data() : nullptr, &out.swaps);
    }
};

// Nominal floating-point operations of one call; 0 where none are counted ("h").
double flops(char op, size_t size) {
    const double n = static_cast<double>(size);
    switch (op) {
        case '*':
        case 'i':
            return 2 * n * n * n;
        case 't':
        case 'd':
        case 'f':
            return 2 * n * n * n / 3;
        default:
            return 0;
    }
}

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

// One line per cache as the C library reports it (the library asks the CPU itself and brings
// what it finds within its bounds, so its "machine" geometry may differ).
void print_caches() {
#if defined(_SC_LEVEL1_DCACHE_SIZE) && defined(_SC_LEVEL2_CACHE_SIZE)
    std::printf("caches (C library): L1d %ld KiB %ld-way, L2 %ld KiB %ld-way, lines %ld bytes\n",
                sysconf(_SC_LEVEL1_DCACHE_SIZE) / 1024, sysconf(_SC_LEVEL1_DCACHE_ASSOC),
                sysconf(_SC_LEVEL2_CACHE_SIZE) / 1024, sysconf(_SC_LEVEL2_CACHE_ASSOC),
                sysconf(_SC_LEVEL1_DCACHE_LINESIZE));
#endif
}

void usage(const char *program) {
    std::fprintf(stderr,
                 "usage: %s [--quick] [--repetitions N] [--min-time SECONDS] [--ops \"*tdfih\"] "
                 "[--sizes 256,512,...] [--h-sizes 128,256] [--clock cpu|wall]\n",
                 program);
}

}  // namespace

int main(int argc, char **argv) {
    bool quick = false;
    int repetitions = 5;
    double min_time = 0.05;
    std::string ops = "*tdfih";
    std::vector<size_t> sizes = {256, 512, 1024, 2048};
    std::vector<size_t> h_sizes = {128, 256};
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
        } else if (arg == "--h-sizes" && has_value) {
            h_sizes = parse_sizes(argv[++i]);
        } else if (arg == "--clock" && has_value) {
            const std::string clock = argv[++i];
            if (clock != "cpu" && clock != "wall") {
                usage(argv[0]);
                return 2;
            }
            use_cpu_clock = clock == "cpu";
        } else {
            usage(argv[0]);
            return 2;
        }
    }
    for (const char op : ops) {
        if (std::strchr("*tdfih", op) == nullptr) {
            std::fprintf(stderr, "unknown operation '%c' (this program times \"*tdfih\")\n", op);
            return 2;
        }
    }
    if (quick) {
        repetitions = 1;
        min_time = 0;
        sizes = {64, 256};
        h_sizes = {32, 64};
    }

    const int32_t level = dorvane_paths_cpu_level();
    std::printf("level %s\nclock %s\nrepetitions %d\nmin_time %g\n", kLevelNames[level],
                use_cpu_clock ? "thread cpu time" : "wall", repetitions, min_time);
    print_caches();
    std::printf("presets");
    for (int p = 0; p < kCachePresetCount; ++p) std::printf(" %s", kCachePresetNames[p]);
    std::printf("\n\n| op | n | preset | median ms | / machine | GFLOP/s | samples ms (min-max) | calls |\n"
                "|---|---|---|---|---|---|---|---|\n");
    std::fflush(stdout);

    int failures = 0;
    for (const char op : ops) {
        for (const size_t n : op == 'h' ? h_sizes : sizes) {
            job j(level, op, n);
            bool failed = false;
            // The machine's outputs, after a warm-up call into outputs filled with the canary.
            j.out.fill_canary();
            j.call(0);
            if (j.out.status != MATRIX_OK) {
                std::fprintf(stderr, "'%c' at %zu: status %d under machine\n", op, n, static_cast<int>(j.out.status));
                ++failures;
                continue;
            }
            const outputs machine = j.out;
            auto differs = [&](int preset, const char *when) {
                size_t index = 0;
                const char *where = j.out.difference(machine, &index);
                if (where == nullptr) return false;
                std::fprintf(stderr,
                             "MISMATCH: '%c' at %zu under preset %s (%s) differs from machine in %s "
                             "(element %zu)\n",
                             op, n, kCachePresetNames[preset], when, where, index);
                return true;
            };
            for (int p = 1; p < kCachePresetCount && !failed; ++p) {
                j.out.fill_canary();
                j.call(p);
                failed = differs(p, "warm-up call");
            }
            if (failed) {
                ++failures;
                continue;
            }
            // The number of calls per sample, from the time of one call under the machine's geometry.
            double t0 = now();
            j.call(0);
            const double first = now() - t0;
            const long calls = first > 0 && min_time > 0 ? std::max(1L, static_cast<long>(min_time / first) + 1) : 1;

            std::vector<std::vector<double>> per_call(kCachePresetCount);
            for (int s = 0; s < repetitions && !failed; ++s) {
                for (int k = 0; k < kCachePresetCount && !failed; ++k) {
                    const int p = (s + k) % kCachePresetCount;
                    t0 = now();
                    for (long c = 0; c < calls; ++c) {
                        j.call(p);
                    }
                    per_call[p].push_back((now() - t0) / static_cast<double>(calls));
                    failed = differs(p, "timed sample");
                }
            }
            if (failed) {
                ++failures;
                continue;
            }
            const double machine_median = median(per_call[0]);
            const double work = flops(op, n);
            for (int p = 0; p < kCachePresetCount; ++p) {
                const double m = median(per_call[p]);
                const auto range = std::minmax_element(per_call[p].begin(), per_call[p].end());
                char rate[32] = "";
                if (work > 0) std::snprintf(rate, sizeof rate, "%.2f", work / m * 1e-9);
                std::printf("| \"%c\" | %zu | %s | %.4g | %.3f | %s | %.4g-%.4g | %ld |\n", op, n, kCachePresetNames[p],
                            m * 1e3, m / machine_median, rate, *range.first * 1e3, *range.second * 1e3, calls);
            }
            std::fflush(stdout);
        }
    }
    if (failures != 0) {
        std::fprintf(stderr, "%d (operation, size) pairs failed: a preset gave other bits than machine, or a "
                             "call failed\n", failures);
        return 1;
    }
    std::printf("\nevery preset gave the machine's bits in every checked call\n");
    return 0;
}
