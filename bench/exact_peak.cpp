// SPDX-License-Identifier: MIT
// The limit that exact arithmetic sets on this machine, on one core: the rate of independent
// vector multiplies and adds (separate instructions, never fused) at each vector level the CPU
// has, and the read bandwidth of each cache level and of memory. No framework, no library of
// ours: the loops are inline asm, so no compiler can fuse, reorder or drop an instruction.
//
//   dorvane_exact_peak [--quick] [--arithmetic-only] [--repetitions N] [--json FILE]
//
// Arithmetic: at each level, multiplies of two registers whose products are added to K sums
// held in registers (one add chain per sum, the multiplies independent of everything), one
// multiply and one add per step, as in a product kernel's inner loop. The most sums the level's
// registers allow (13 with 16 registers, 29 with 32) give the level's figure; fewer sums (4, 8,
// 16) are timed too, to show that the most sums cover the adds' latency (the rate stops rising).
// A multiply and an add are 2 flops per lane. Every register is stored and summed at the end.
//
// Bandwidth: vector loads (the widest level the CPU has, eight independent loads into eight
// registers per group) streaming over buffers from 4 KiB to 1 GiB, each pass over the
// whole buffer, repeated until a sample takes some milliseconds. The cache sizes come from the C
// library (which asks cpuid); a level's figure is the median over the buffers between twice the
// level below and three quarters of the level (the L3 taken as at most 16 times the L2: a
// virtual machine may report a whole socket's L3, of which one core gets a part), memory's over
// the buffers of at least 16 times the last cache.
//
// Pin it to one core (taskset -c 1); every figure is the median of the repetitions, each timed
// by the thread's CPU time.
#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#if !defined(__x86_64__)
#error "the exact peak is measured on x86-64 only"
#endif

#include <cpuid.h>
#include <time.h>
#include <unistd.h>

namespace {

// ---------------------------------------------------------------------------------------------
// What the CPU and the operating system allow.

struct cpu_levels {
    bool sse2, avx2, avx512;
    std::string model;
};

uint64_t read_xcr0() {
    uint32_t low = 0, high = 0;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return (static_cast<uint64_t>(high) << 32) | low;
}

cpu_levels ask_cpu() {
    cpu_levels l{false, false, false, ""};
    unsigned a = 0, b = 0, c = 0, d = 0;
    __cpuid(1, a, b, c, d);
    l.sse2 = (d >> 26) & 1U;
    const bool osxsave = (c >> 27) & 1U;
    const bool avx = (c >> 28) & 1U;
    const uint64_t xcr0 = osxsave ? read_xcr0() : 0;
    const bool ymm_saved = (xcr0 & 0x6) == 0x6;
    const bool zmm_saved = (xcr0 & 0xe6) == 0xe6;
    unsigned max_leaf = __get_cpuid_max(0, nullptr);
    if (max_leaf >= 7) {
        __cpuid_count(7, 0, a, b, c, d);
        l.avx2 = avx && ymm_saved && ((b >> 5) & 1U);
        l.avx512 = l.avx2 && zmm_saved && ((b >> 16) & 1U);
    }
    // The model name as the operating system gives it (what lscpu prints), else cpuid's brand
    // string (leaves 0x80000002..4).
    if (FILE *f = std::fopen("/proc/cpuinfo", "r")) {
        char line[256];
        while (l.model.empty() && std::fgets(line, sizeof line, f) != nullptr) {
            if (std::strncmp(line, "model name", 10) == 0 && std::strchr(line, ':') != nullptr) {
                l.model = std::strchr(line, ':') + 1;
            }
        }
        std::fclose(f);
    }
    if (l.model.empty() && __get_cpuid_max(0x80000000, nullptr) >= 0x80000004) {
        char brand[49] = {};
        for (unsigned i = 0; i < 3; ++i) {
            unsigned r[4];
            __cpuid(0x80000002 + i, r[0], r[1], r[2], r[3]);
            std::memcpy(brand + 16 * i, r, 16);
        }
        l.model = brand;
    }
    l.model.erase(0, l.model.find_first_not_of(" \t"));
    l.model.erase(l.model.find_last_not_of(" \t\n") + 1);
    return l;
}

// The CPU time of this thread: on a shared machine the time other processes take from the core
// is not counted (time the hypervisor takes from a virtual CPU still is).
double now() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// ---------------------------------------------------------------------------------------------
// Arithmetic. Each kernel runs `loops` passes of an unrolled body; one pass issues 4 x K
// multiplies and 4 x K adds. `in` holds every register's starting value (one vector each),
// `out` receives every register's final value.

#define S(x) #x
#define STR(x) S(x)

// Each step multiplies two registers that never change into a scratch register and adds the
// product to one of the sums, the way a product kernel adds a(i,k)·b(k,j) to c(i,j): the
// multiplies depend on nothing, the adds form one chain per sum. The scratch register is renamed
// by the CPU at every step. With K sums a body is the K steps, four times over.
//
// SSE2 (legacy encoding, 16 xmm): sums xmm0-12, scratch xmm13, factors xmm14 and xmm15 (the
// two-operand multiply needs a copy of one factor first, as a kernel's broadcast load would be).
#define SSE_STEP(i) "movapd %%xmm14, %%xmm13\n\tmulpd %%xmm15, %%xmm13\n\taddpd %%xmm13, %%xmm" #i "\n\t"
#define AVX_STEP(i) "vmulpd %%ymm14, %%ymm15, %%ymm13\n\tvaddpd %%ymm13, %%ymm" #i ", %%ymm" #i "\n\t"
// AVX-512 (32 zmm): sums zmm0-28, scratch zmm29, factors zmm30 and zmm31.
#define Z_STEP(i) "vmulpd %%zmm30, %%zmm31, %%zmm29\n\tvaddpd %%zmm29, %%zmm" #i ", %%zmm" #i "\n\t"

#define SUMS4(X) X(0) X(1) X(2) X(3)
#define SUMS8(X) SUMS4(X) X(4) X(5) X(6) X(7)
#define SUMS13(X) SUMS8(X) X(8) X(9) X(10) X(11) X(12)
#define SUMS16(X) SUMS13(X) X(13) X(14) X(15)
#define SUMS29(X) SUMS16(X) X(16) X(17) X(18) X(19) X(20) X(21) X(22) X(23) X(24) X(25) X(26) X(27) X(28)

#define SSE_LOAD(r) "movupd " STR(r) "*16(%[in]), %%xmm" #r "\n\t"
#define SSE_STORE(r) "movupd %%xmm" #r ", " STR(r) "*16(%[out])\n\t"
#define AVX_LOAD(r) "vmovupd " STR(r) "*32(%[in]), %%ymm" #r "\n\t"
#define AVX_STORE(r) "vmovupd %%ymm" #r ", " STR(r) "*32(%[out])\n\t"
#define Z_LOAD(r) "vmovupd " STR(r) "*64(%[in]), %%zmm" #r "\n\t"
#define Z_STORE(r) "vmovupd %%zmm" #r ", " STR(r) "*64(%[out])\n\t"
#define ALL16(X) X(0) X(1) X(2) X(3) X(4) X(5) X(6) X(7) X(8) X(9) X(10) X(11) X(12) X(13) X(14) X(15)
#define ALL32(X) \
    ALL16(X) X(16) X(17) X(18) X(19) X(20) X(21) X(22) X(23) X(24) X(25) X(26) X(27) X(28) X(29) X(30) X(31)

#define XMM_CLOBBERS                                                                                           \
    "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9", "xmm10", "xmm11", "xmm12", \
        "xmm13", "xmm14", "xmm15"
#define ZMM_CLOBBERS                                                                                                 \
    XMM_CLOBBERS, "xmm16", "xmm17", "xmm18", "xmm19", "xmm20", "xmm21", "xmm22", "xmm23", "xmm24", "xmm25", "xmm26", \
        "xmm27", "xmm28", "xmm29", "xmm30", "xmm31"

// One kernel: loads all registers from `in`, runs `loops` passes of four bodies of K steps,
// stores all registers to `out`.
#define KERNEL(name, attribute, ALL, LOAD, STORE, SUMS, STEP, tail, ...)         \
    attribute void name(uint64_t loops, const double *in, double *out) {         \
        __asm__ volatile(ALL(LOAD) "1:\n\t" SUMS(STEP) SUMS(STEP) SUMS(STEP)     \
                             SUMS(STEP) "dec %[n]\n\tjnz 1b\n\t" ALL(STORE) tail \
                         : [n] "+r"(loops)                                       \
                         : [in] "r"(in), [out] "r"(out)                          \
                         : "memory", "cc", __VA_ARGS__);                         \
    }

#define NO_ATTRIBUTE
#define AVX2_ATTRIBUTE __attribute__((target("avx2")))
#define AVX512_ATTRIBUTE __attribute__((target("avx512f")))

KERNEL(sse2_4, NO_ATTRIBUTE, ALL16, SSE_LOAD, SSE_STORE, SUMS4, SSE_STEP, "", XMM_CLOBBERS)
KERNEL(sse2_8, NO_ATTRIBUTE, ALL16, SSE_LOAD, SSE_STORE, SUMS8, SSE_STEP, "", XMM_CLOBBERS)
KERNEL(sse2_13, NO_ATTRIBUTE, ALL16, SSE_LOAD, SSE_STORE, SUMS13, SSE_STEP, "", XMM_CLOBBERS)
KERNEL(avx2_4, AVX2_ATTRIBUTE, ALL16, AVX_LOAD, AVX_STORE, SUMS4, AVX_STEP, "vzeroupper\n\t", XMM_CLOBBERS)
KERNEL(avx2_8, AVX2_ATTRIBUTE, ALL16, AVX_LOAD, AVX_STORE, SUMS8, AVX_STEP, "vzeroupper\n\t", XMM_CLOBBERS)
KERNEL(avx2_13, AVX2_ATTRIBUTE, ALL16, AVX_LOAD, AVX_STORE, SUMS13, AVX_STEP, "vzeroupper\n\t", XMM_CLOBBERS)
KERNEL(avx512_4, AVX512_ATTRIBUTE, ALL32, Z_LOAD, Z_STORE, SUMS4, Z_STEP, "vzeroupper\n\t", ZMM_CLOBBERS)
KERNEL(avx512_8, AVX512_ATTRIBUTE, ALL32, Z_LOAD, Z_STORE, SUMS8, Z_STEP, "vzeroupper\n\t", ZMM_CLOBBERS)
KERNEL(avx512_16, AVX512_ATTRIBUTE, ALL32, Z_LOAD, Z_STORE, SUMS16, Z_STEP, "vzeroupper\n\t", ZMM_CLOBBERS)
KERNEL(avx512_29, AVX512_ATTRIBUTE, ALL32, Z_LOAD, Z_STORE, SUMS29, Z_STEP, "vzeroupper\n\t", ZMM_CLOBBERS)

using arith_kernel = void (*)(uint64_t, const double *, double *);

struct variant {
    int sums;
    arith_kernel kernel;
};

struct arith_level {
    const char *name;
    bool cpu_has;
    int lanes, registers;
    variant variants[4];  // ascending sums; the last has the most and gives the level's figure
    int count;
};

// Flops of one pass: 4 bodies of `sums` multiplies and `sums` adds, `lanes` each.
double pass_flops(int sums, int lanes) {
    return 4.0 * 2.0 * sums * lanes;
}

double checksum = 0;  // every register's final value ends up here, and is printed

// Median GFLOP/s over `repetitions` samples of about `seconds` each.
double time_arith(arith_kernel kernel, int sums, int lanes, int registers, int repetitions, double seconds) {
    // Register r starts from the vector at laid[r * lanes]: the sums from values near 1, the
    // factors 1 + 2^-40 and 2^-30 in the last two, so billions of steps stay far from overflow,
    // underflow and subnormals.
    std::vector<double> laid(static_cast<size_t>(registers * lanes));
    for (int r = 0; r < registers; ++r) {
        for (int l = 0; l < lanes; ++l) {
            laid[static_cast<size_t>(r * lanes + l)] = r == registers - 2   ? 1.0 + 0x1p-40
                                                       : r == registers - 1 ? 0x1p-30
                                                                            : 1.0 + 0.001 * r + 0.0001 * l;
        }
    }
    std::vector<double> result(static_cast<size_t>(registers * lanes));
    // Calibrate: grow the pass count until one sample takes `seconds`.
    uint64_t loops = 1000;
    for (;;) {
        const double t0 = now();
        kernel(loops, laid.data(), result.data());
        const double t = now() - t0;
        if (t >= seconds * 0.5) {
            loops = static_cast<uint64_t>(static_cast<double>(loops) * seconds / t) + 1;
            break;
        }
        loops *= 4;
    }
    std::vector<double> rates;
    for (int i = 0; i < repetitions; ++i) {
        const double t0 = now();
        kernel(loops, laid.data(), result.data());
        const double t = now() - t0;
        rates.push_back(pass_flops(sums, lanes) * static_cast<double>(loops) / t * 1e-9);
        for (double x : result) {
            checksum += x;
        }
    }
    return median(rates);
}

// ---------------------------------------------------------------------------------------------
// Bandwidth: `passes` reads of `bytes` (a multiple of 512) at `p`, into eight registers.

#define SSE_READ(r) "movapd " STR(r) "*16(%[p]), %%xmm" #r "\n\t"
#define AVX_READ(r) "vmovapd " STR(r) "*32(%[p]), %%ymm" #r "\n\t"
#define Z_READ(r) "vmovapd " STR(r) "*64(%[p]), %%zmm" #r "\n\t"
#define EIGHT(X) X(0) X(1) X(2) X(3) X(4) X(5) X(6) X(7)

void read_sse2(const double *p0, size_t bytes, uint64_t passes) {
    for (uint64_t i = 0; i < passes; ++i) {
        const double *p = p0;
        size_t blocks = bytes / 128;
        __asm__ volatile("1:\n\t" EIGHT(SSE_READ) "add $128, %[p]\n\tdec %[n]\n\tjnz 1b\n\t"
                         : [p] "+r"(p), [n] "+r"(blocks)
                         :
                         : "memory", "cc", "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7");
    }
}

__attribute__((target("avx2"))) void read_avx2(const double *p0, size_t bytes, uint64_t passes) {
    for (uint64_t i = 0; i < passes; ++i) {
        const double *p = p0;
        size_t blocks = bytes / 256;
        __asm__ volatile("1:\n\t" EIGHT(AVX_READ) "add $256, %[p]\n\tdec %[n]\n\tjnz 1b\n\tvzeroupper\n\t"
                         : [p] "+r"(p), [n] "+r"(blocks)
                         :
                         : "memory", "cc", "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7");
    }
}

__attribute__((target("avx512f"))) void read_avx512(const double *p0, size_t bytes, uint64_t passes) {
    for (uint64_t i = 0; i < passes; ++i) {
        const double *p = p0;
        size_t blocks = bytes / 512;
        __asm__ volatile("1:\n\t" EIGHT(Z_READ) "add $512, %[p]\n\tdec %[n]\n\tjnz 1b\n\tvzeroupper\n\t"
                         : [p] "+r"(p), [n] "+r"(blocks)
                         :
                         : "memory", "cc", "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7");
    }
}

using read_kernel = void (*)(const double *, size_t, uint64_t);

// Median GB/s (10^9 bytes) of reading `bytes` over and over.
double time_read(read_kernel kernel, const double *p, size_t bytes, int repetitions, double seconds) {
    kernel(p, bytes, 1);  // bring it in
    uint64_t passes = 1;
    for (;;) {
        const double t0 = now();
        kernel(p, bytes, passes);
        const double t = now() - t0;
        if (t >= seconds * 0.5) {
            passes = static_cast<uint64_t>(static_cast<double>(passes) * seconds / t) + 1;
            break;
        }
        passes *= 4;
    }
    std::vector<double> rates;
    for (int i = 0; i < repetitions; ++i) {
        const double t0 = now();
        kernel(p, bytes, passes);
        const double t = now() - t0;
        rates.push_back(static_cast<double>(bytes) * static_cast<double>(passes) / t * 1e-9);
    }
    return median(rates);
}

size_t cache_size(int name, size_t fallback) {
    const long v = sysconf(name);
    return v > 0 ? static_cast<size_t>(v) : fallback;
}

std::string human(size_t bytes) {
    char text[32];
    if (bytes >= (size_t{1} << 30) && bytes % (size_t{1} << 30) == 0) {
        std::snprintf(text, sizeof text, "%zu GiB", bytes >> 30);
    } else if (bytes >= (size_t{1} << 20) && bytes % (size_t{1} << 20) == 0) {
        std::snprintf(text, sizeof text, "%zu MiB", bytes >> 20);
    } else {
        std::snprintf(text, sizeof text, "%zu KiB", bytes >> 10);
    }
    return text;
}

struct level_bw {
    const char *name;
    size_t from, to;
    double gbs;
};

struct bandwidth_result {
    const char *reader = "";
    size_t l1 = 0, l2 = 0, l3 = 0;
    std::vector<std::pair<size_t, double>> sweep;
    std::vector<level_bw> levels;
};

bandwidth_result measure_bandwidth(const cpu_levels &cpu, bool quick, int repetitions, double sample_seconds) {
    // The sweep with the widest level.
    bandwidth_result r;
    const read_kernel reader = cpu.avx512 ? read_avx512 : cpu.avx2 ? read_avx2 : read_sse2;
    r.reader = cpu.avx512 ? "avx512" : cpu.avx2 ? "avx2" : "sse2";
    const size_t l1 = r.l1 = cache_size(_SC_LEVEL1_DCACHE_SIZE, 32 << 10);
    const size_t l2 = r.l2 = cache_size(_SC_LEVEL2_CACHE_SIZE, 1 << 20);
    const size_t l3 = r.l3 = cache_size(_SC_LEVEL3_CACHE_SIZE, 0);
    const size_t largest = quick ? (size_t{64} << 20) : (size_t{1} << 30);
    std::vector<size_t> sizes;
    for (size_t s = 4 << 10; s <= largest; s *= 2) {
        sizes.push_back(s);
        if (s * 3 / 2 <= largest && s >= (16 << 10)) {
            sizes.push_back(s * 3 / 2);
        }
    }
    double *buffer = static_cast<double *>(std::aligned_alloc(4096, largest));
    if (buffer == nullptr) {
        std::fprintf(stderr, "cannot allocate %zu bytes\n", largest);
        std::exit(1);
    }
    for (size_t i = 0; i < largest / sizeof(double); ++i) {
        buffer[i] = static_cast<double>(i & 1023);
    }
    std::printf(
        "\nRead bandwidth (%s loads, GB/s = 10^9 bytes/s), median of %d samples; caches as the C "
        "library reports them: L1d %s, L2 %s, L3 %s\n\n",
        r.reader, repetitions, human(l1).c_str(), human(l2).c_str(), l3 ? human(l3).c_str() : "none");
    std::vector<std::pair<size_t, double>> &sweep = r.sweep;
    for (size_t s : sizes) {
        const double gbs = time_read(reader, buffer, s, repetitions, sample_seconds * (s > (64u << 20) ? 3 : 1));
        sweep.emplace_back(s, gbs);
        std::printf("%10s %8.1f\n", human(s).c_str(), gbs);
        std::fflush(stdout);
    }
    std::free(buffer);
    // A level's figure: the median of the sweep's buffers from twice the level below to three
    // quarters of the level (L1 from the smallest). The L3 counts as at most 16 times the L2 (a
    // virtual machine may report a whole socket's L3, of which one core gets a part); memory is
    // the buffers of at least 16 times that, or the largest one.
    auto level = [&](const char *name, size_t from, size_t to) {
        std::vector<double> v;
        size_t lo = 0, hi = 0;
        for (const auto &p : sweep) {
            if (p.first >= from && p.first <= to) {
                v.push_back(p.second);
                lo = lo ? lo : p.first;
                hi = p.first;
            }
        }
        if (v.empty()) {
            v.push_back(sweep.back().second);
            lo = hi = sweep.back().first;
        }
        return level_bw{name, lo, hi, median(v)};
    };
    const size_t l3_counted = l3 > l2 ? std::min(l3, 16 * l2) : 0;
    const size_t memory_from = std::min(16 * std::max(l3_counted, l2), largest);
    std::vector<level_bw> &bandwidth = r.levels;
    bandwidth = {level("L1", 0, l1 * 3 / 4), level("L2", 2 * l1, l2 * 3 / 4)};
    if (l3_counted != 0) bandwidth.push_back(level("L3", 2 * l2, l3_counted * 3 / 4));
    bandwidth.push_back(level("memory", memory_from, largest));
    std::printf("\n%-8s %8s %22s\n", "level", "GB/s", "buffers (median of)");
    for (const level_bw &b : bandwidth) {
        std::printf("%-8s %8.1f %10s .. %-10s\n", b.name, b.gbs, human(b.from).c_str(), human(b.to).c_str());
    }

    return r;
}

}  // namespace

int main(int argc, char **argv) {
    bool quick = false, bandwidth_too = true;
    int repetitions = 7;
    const char *json_path = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0) {
            quick = true;
        } else if (std::strcmp(argv[i], "--arithmetic-only") == 0) {
            bandwidth_too = false;
        } else if (std::strcmp(argv[i], "--repetitions") == 0 && i + 1 < argc) {
            repetitions = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--json") == 0 && i + 1 < argc) {
            json_path = argv[++i];
        } else {
            std::fprintf(stderr, "usage: %s [--quick] [--arithmetic-only] [--repetitions N] [--json FILE]\n", argv[0]);
            return 2;
        }
    }
    if (quick) {
        repetitions = std::min(repetitions, 3);
    }
    const double sample_seconds = quick ? 0.02 : 0.1;
    const cpu_levels cpu = ask_cpu();
    char load[64] = "";
    if (FILE *f = std::fopen("/proc/loadavg", "r")) {
        float one = 0, five = 0, fifteen = 0;
        if (std::fscanf(f, "%f %f %f", &one, &five, &fifteen) == 3) {
            std::snprintf(load, sizeof load, "%.2f %.2f %.2f", one, five, fifteen);
        }
        std::fclose(f);
    }
    std::printf("CPU: %s\nload average at the start: %s\n", cpu.model.c_str(), load);

    const arith_level levels[] = {
        {"sse2", cpu.sse2, 2, 16, {{4, sse2_4}, {8, sse2_8}, {13, sse2_13}, {0, nullptr}}, 3},
        {"avx2", cpu.avx2, 4, 16, {{4, avx2_4}, {8, avx2_8}, {13, avx2_13}, {0, nullptr}}, 3},
        {"avx512", cpu.avx512, 8, 32, {{4, avx512_4}, {8, avx512_8}, {16, avx512_16}, {29, avx512_29}}, 4},
    };
    struct arith_result {
        const char *name;
        bool ran;
        int lanes;
        std::vector<std::pair<int, double>> rates;  // sums, GFLOP/s
    };
    std::vector<arith_result> arith;
    std::printf(
        "\nExact peak: independent vector multiplies, each product added to one of K sums, never\n"
        "fused (a multiply and an add = 2 flops per lane); GFLOP/s, median of %d samples.\n"
        "The level's figure is that with the most sums; fewer sums show where latency binds.\n\n",
        repetitions);
    std::printf("%-8s %6s %10s   %s\n", "level", "lanes", "GFLOP/s", "GFLOP/s with K sums");
    for (const arith_level &l : levels) {
        if (!l.cpu_has) {
            std::printf("%-8s SKIPPED: this CPU (or its operating system) does not offer this level\n", l.name);
            arith.push_back({l.name, false, l.lanes, {}});
            continue;
        }
        arith_result r{l.name, true, l.lanes, {}};
        for (int v = 0; v < l.count; ++v) {
            r.rates.emplace_back(l.variants[v].sums, time_arith(l.variants[v].kernel, l.variants[v].sums, l.lanes,
                                                                l.registers, repetitions, sample_seconds));
        }
        std::printf("%-8s %6d %10.1f  ", l.name, l.lanes, r.rates.back().second);
        for (const auto &p : r.rates) {
            std::printf(" K=%d: %.1f", p.first, p.second);
        }
        std::printf("\n");
        std::fflush(stdout);
        arith.push_back(r);
    }

    bandwidth_result bw;
    if (bandwidth_too) {
        bw = measure_bandwidth(cpu, quick, repetitions, sample_seconds);
    }
    std::printf("\n(checksum %.17g)\n", checksum);

    if (json_path != nullptr) {
        FILE *f = std::fopen(json_path, "w");
        if (f == nullptr) {
            std::fprintf(stderr, "cannot write %s\n", json_path);
            return 1;
        }
        std::fprintf(f,
                     "{\n  \"model\": \"%s\",\n  \"load_avg\": \"%s\",\n  \"repetitions\": %d,\n  \"arithmetic\": [\n",
                     cpu.model.c_str(), load, repetitions);
        for (size_t i = 0; i < arith.size(); ++i) {
            const arith_result &r = arith[i];
            std::fprintf(f, "    {\"level\": \"%s\", \"ran\": %s, \"lanes\": %d, \"gflops\": %.3f, \"by_sums\": {",
                         r.name, r.ran ? "true" : "false", r.lanes, r.ran ? r.rates.back().second : 0.0);
            for (size_t j = 0; j < r.rates.size(); ++j) {
                std::fprintf(f, "%s\"%d\": %.3f", j ? ", " : "", r.rates[j].first, r.rates[j].second);
            }
            std::fprintf(f, "}}%s\n", i + 1 < arith.size() ? "," : "");
        }
        std::fprintf(f, "  ],\n  \"read_kernel\": \"%s\",\n  \"caches\": {\"l1d\": %zu, \"l2\": %zu, \"l3\": %zu},\n",
                     bw.reader, bw.l1, bw.l2, bw.l3);
        std::fprintf(f, "  \"bandwidth\": [\n");
        for (size_t i = 0; i < bw.levels.size(); ++i) {
            std::fprintf(f, "    {\"level\": \"%s\", \"from\": %zu, \"to\": %zu, \"gbs\": %.3f}%s\n", bw.levels[i].name,
                         bw.levels[i].from, bw.levels[i].to, bw.levels[i].gbs, i + 1 < bw.levels.size() ? "," : "");
        }
        std::fprintf(f, "  ],\n  \"sweep\": [\n");
        for (size_t i = 0; i < bw.sweep.size(); ++i) {
            std::fprintf(f, "    [%zu, %.3f]%s\n", bw.sweep[i].first, bw.sweep[i].second,
                         i + 1 < bw.sweep.size() ? "," : "");
        }
        std::fprintf(f, "  ]\n}\n");
        std::fclose(f);
    }
    return 0;
}
