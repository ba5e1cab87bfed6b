// SPDX-License-Identifier: MIT
// The x64 Windows calling convention: `matrix` must leave the callee-saved registers as it found
// them: rbx, rbp, rdi, rsi, r12-r15, the low 128 bits of xmm6-xmm15, and the control bits of
// MXCSR. The kernels use every vector register they can get, so a kernel level that forgot to
// save one, or a compiler that saved it wrongly, would corrupt the caller's values. A thunk in
// assembly loads a known pattern into each of these registers, calls `matrix` through the
// pointer that GetProcAddress returned, and stores what the registers hold afterwards.
#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "client_calls.h"
#include "matrix_testing.h"

using namespace testing_support;

#if !defined(__x86_64__)
#error "the callee-saved register tests are for x64"
#endif

namespace {

constexpr int kGeneral = 8;  // rbx, rbp, rdi, rsi, r12, r13, r14, r15
constexpr int kVector = 10;  // xmm6 .. xmm15
const char *const kGeneralNames[kGeneral] = {"rbx", "rbp", "rdi", "rsi", "r12", "r13", "r14", "r15"};

struct registers {
    uint64_t general[kGeneral];
    uint64_t vector[kVector][2];  // low, high 64 bits
};

// The thunk's block; offsets are fixed in the assembly below.
struct checked_call {
    lib::entry_fn fn;       // 0
    uint64_t args[10];      // 8: the ten arguments, each in a 64-bit slot
    registers before;       // 88: loaded into the registers before the call
    registers after;        // 312: what the registers held after it
    int64_t status;         // 536
    uint32_t mxcsr_before;  // 544
    uint32_t mxcsr_after;   // 548
};
static_assert(offsetof(checked_call, args) == 8, "layout of the thunk's block");
static_assert(offsetof(checked_call, before) == 88, "layout of the thunk's block");
static_assert(offsetof(checked_call, after) == 312, "layout of the thunk's block");
static_assert(offsetof(checked_call, status) == 536, "layout of the thunk's block");
static_assert(offsetof(checked_call, mxcsr_before) == 544, "layout of the thunk's block");

}  // namespace

extern "C" void dorvane_call_checked(checked_call *c) __asm__("dorvane_call_checked");

// x64 calling convention: the block in rcx. The thunk saves the registers that it must keep for
// its own caller, loads the patterns, passes arguments 1-4 in rcx, rdx, r8, r9 and 5-10 on the
// stack above the 32-byte shadow area, with the stack 16-byte aligned at the call.
__asm__(
    ".text\n"
    ".globl dorvane_call_checked\n"
    "dorvane_call_checked:\n"
    "    pushq %rbp\n"
    "    pushq %rbx\n"
    "    pushq %rdi\n"
    "    pushq %rsi\n"
    "    pushq %r12\n"
    "    pushq %r13\n"
    "    pushq %r14\n"
    "    pushq %r15\n"
    "    subq $248, %rsp\n"  // 80 outgoing, the block pointer at 80, xmm6-15 of the caller at 88
    "    movq %rcx, 80(%rsp)\n"
    "    movdqu %xmm6, 88(%rsp)\n"
    "    movdqu %xmm7, 104(%rsp)\n"
    "    movdqu %xmm8, 120(%rsp)\n"
    "    movdqu %xmm9, 136(%rsp)\n"
    "    movdqu %xmm10, 152(%rsp)\n"
    "    movdqu %xmm11, 168(%rsp)\n"
    "    movdqu %xmm12, 184(%rsp)\n"
    "    movdqu %xmm13, 200(%rsp)\n"
    "    movdqu %xmm14, 216(%rsp)\n"
    "    movdqu %xmm15, 232(%rsp)\n"
    "    movq 40(%rcx), %rax\n"  // arguments 5 .. 10
    "    movq %rax, 32(%rsp)\n"
    "    movq 48(%rcx), %rax\n"
    "    movq %rax, 40(%rsp)\n"
    "    movq 56(%rcx), %rax\n"
    "    movq %rax, 48(%rsp)\n"
    "    movq 64(%rcx), %rax\n"
    "    movq %rax, 56(%rsp)\n"
    "    movq 72(%rcx), %rax\n"
    "    movq %rax, 64(%rsp)\n"
    "    movq 80(%rcx), %rax\n"
    "    movq %rax, 72(%rsp)\n"
    "    stmxcsr 544(%rcx)\n"
    "    movdqu 152(%rcx), %xmm6\n"
    "    movdqu 168(%rcx), %xmm7\n"
    "    movdqu 184(%rcx), %xmm8\n"
    "    movdqu 200(%rcx), %xmm9\n"
    "    movdqu 216(%rcx), %xmm10\n"
    "    movdqu 232(%rcx), %xmm11\n"
    "    movdqu 248(%rcx), %xmm12\n"
    "    movdqu 264(%rcx), %xmm13\n"
    "    movdqu 280(%rcx), %xmm14\n"
    "    movdqu 296(%rcx), %xmm15\n"
    "    movq 88(%rcx), %rbx\n"
    "    movq 96(%rcx), %rbp\n"
    "    movq 104(%rcx), %rdi\n"
    "    movq 112(%rcx), %rsi\n"
    "    movq 120(%rcx), %r12\n"
    "    movq 128(%rcx), %r13\n"
    "    movq 136(%rcx), %r14\n"
    "    movq 144(%rcx), %r15\n"
    "    movq (%rcx), %rax\n"    // fn
    "    movq 16(%rcx), %rdx\n"  // arguments 2 .. 4, then 1
    "    movq 24(%rcx), %r8\n"
    "    movq 32(%rcx), %r9\n"
    "    movq 8(%rcx), %rcx\n"
    "    call *%rax\n"
    "    movq 80(%rsp), %r11\n"
    "    movq %rax, 536(%r11)\n"
    "    stmxcsr 548(%r11)\n"
    "    movq %rbx, 312(%r11)\n"
    "    movq %rbp, 320(%r11)\n"
    "    movq %rdi, 328(%r11)\n"
    "    movq %rsi, 336(%r11)\n"
    "    movq %r12, 344(%r11)\n"
    "    movq %r13, 352(%r11)\n"
    "    movq %r14, 360(%r11)\n"
    "    movq %r15, 368(%r11)\n"
    "    movdqu %xmm6, 376(%r11)\n"
    "    movdqu %xmm7, 392(%r11)\n"
    "    movdqu %xmm8, 408(%r11)\n"
    "    movdqu %xmm9, 424(%r11)\n"
    "    movdqu %xmm10, 440(%r11)\n"
    "    movdqu %xmm11, 456(%r11)\n"
    "    movdqu %xmm12, 472(%r11)\n"
    "    movdqu %xmm13, 488(%r11)\n"
    "    movdqu %xmm14, 504(%r11)\n"
    "    movdqu %xmm15, 520(%r11)\n"
    "    movdqu 88(%rsp), %xmm6\n"
    "    movdqu 104(%rsp), %xmm7\n"
    "    movdqu 120(%rsp), %xmm8\n"
    "    movdqu 136(%rsp), %xmm9\n"
    "    movdqu 152(%rsp), %xmm10\n"
    "    movdqu 168(%rsp), %xmm11\n"
    "    movdqu 184(%rsp), %xmm12\n"
    "    movdqu 200(%rsp), %xmm13\n"
    "    movdqu 216(%rsp), %xmm14\n"
    "    movdqu 232(%rsp), %xmm15\n"
    "    addq $248, %rsp\n"
    "    popq %r15\n"
    "    popq %r14\n"
    "    popq %r13\n"
    "    popq %r12\n"
    "    popq %rsi\n"
    "    popq %rdi\n"
    "    popq %rbx\n"
    "    popq %rbp\n"
    "    ret\n");

namespace {

// Every family of kernels, at sizes that run their widest register tiles and strips: the product
// with several blocks of k, the blocked elimination with a companion (also nested in 'd' and
// 'i'), the factorization past one row block, Householder through the product, the transposes
// and the element-wise loops.
const shaped_call kCalls[] = {
    {"product 130x300 300x70", '*', 130, 300, 300, 70, 130 * 70, 0},
    {"triangularization 150 with companion 150x40", 't', 150, 150, 150, 40, 150 * 150, 150 * 40},
    {"determinant 130", 'd', 130, 130, 0, 0, 1, 0},
    {"inverse 100", 'i', 100, 100, 0, 0, 100 * 100, 0},
    {"factorization 150", 'f', 150, 150, 0, 0, 150 * 150, 0},
    {"householder 90x70", 'h', 90, 70, 0, 0, 90 * 90, 90 * 70},
    {"transpose 100", 'x', 100, 100, 0, 0, 100 * 100, 0},
    {"sum 300x7", '+', 300, 7, 300, 7, 300 * 7, 0},
    {"scaling 300x7", '.', 300, 7, 1, 1, 300 * 7, 0},
    {"row pivoting 120 with companion 120x9", 'v', 120, 120, 120, 9, 120 * 120, 120 * 9},
};

// Runs one call, directly (checked null) or through the thunk with the block `checked`.
client_call run(const shaped_call &c, checked_call *checked) {
    client_call call(c, false);
    if (checked == nullptr) {
        call.call_directly(c);
        return call;
    }
    checked->fn = lib::entry();
    call.arguments(c, checked->args);
    dorvane_call_checked(checked);
    call.status = static_cast<int32_t>(checked->status);
    return call;
}

// Patterns that no computation produces by chance: distinct in every register and in both halves.
checked_call with_patterns(uint64_t salt) {
    checked_call c = {};
    for (int k = 0; k < kGeneral; ++k) {
        c.before.general[k] = 0x5a17c0de00000000ULL ^ (salt << 16) ^ static_cast<uint64_t>(k + 1) * 0x0101010101ULL;
        c.after.general[k] = ~c.before.general[k];
    }
    for (int k = 0; k < kVector; ++k) {
        c.before.vector[k][0] = 0x7ff4a5a500000000ULL ^ (salt << 20) ^ static_cast<uint64_t>(k + 6);
        c.before.vector[k][1] = 0xc3c3000000000000ULL ^ (salt << 24) ^ static_cast<uint64_t>(k + 6) << 8;
        c.after.vector[k][0] = ~c.before.vector[k][0];
        c.after.vector[k][1] = ~c.before.vector[k][1];
    }
    c.status = -1;
    return c;
}

TEST(CalleeSavedRegisters, KeptAcrossCallsOfEveryKernelFamily) {
    uint64_t salt = 1;
    for (const shaped_call &c : kCalls) {
        SCOPED_TRACE(c.name);
        checked_call checked = with_patterns(salt++);
        const client_call direct = run(c, nullptr);
        const client_call through_thunk = run(c, &checked);
        ASSERT_EQ(MATRIX_OK, direct.status);
        // The thunk passed the arguments as a client does: the same results, bit for bit.
        EXPECT_EQ(direct.status, through_thunk.status);
        EXPECT_EQ(direct.swaps, through_thunk.swaps);
        EXPECT_TRUE(same_bits(direct.result, through_thunk.result));
        EXPECT_TRUE(same_bits(direct.result2, through_thunk.result2));
        for (int k = 0; k < kGeneral; ++k) {
            EXPECT_EQ(checked.before.general[k], checked.after.general[k]) << kGeneralNames[k] << " changed";
        }
        for (int k = 0; k < kVector; ++k) {
            EXPECT_EQ(checked.before.vector[k][0], checked.after.vector[k][0]) << "xmm" << k + 6 << " (low half) changed";
            EXPECT_EQ(checked.before.vector[k][1], checked.after.vector[k][1]) << "xmm" << k + 6 << " (high half) changed";
        }
        EXPECT_EQ(checked.mxcsr_before, checked.mxcsr_after) << "MXCSR changed";
    }
}

// The thunk itself: a callee that breaks the convention must be seen. This one overwrites xmm6,
// xmm15, rbx and r15 and returns the status of `matrix`.
extern "C" int32_t dorvane_clobbering_callee(int32_t, const double *, uint32_t, uint32_t, const double *, uint32_t,
                                             uint32_t, double *, double *, int32_t *) __asm__("dorvane_clobbering_callee");
__asm__(
    ".text\n"
    ".globl dorvane_clobbering_callee\n"
    "dorvane_clobbering_callee:\n"
    "    pcmpeqd %xmm6, %xmm6\n"
    "    xorps %xmm15, %xmm15\n"
    "    xorl %ebx, %ebx\n"
    "    movq $-1, %r15\n"
    "    movl $16, %eax\n"
    "    ret\n");

TEST(CalleeSavedRegisters, TheThunkSeesAClobberingCallee) {
    checked_call checked = with_patterns(99);
    checked.fn = dorvane_clobbering_callee;
    dorvane_call_checked(&checked);
    EXPECT_EQ(16, checked.status);
    EXPECT_NE(checked.before.vector[0][0], checked.after.vector[0][0]);
    EXPECT_NE(checked.before.vector[9][1], checked.after.vector[9][1]);
    EXPECT_NE(checked.before.general[0], checked.after.general[0]);
    EXPECT_NE(checked.before.general[7], checked.after.general[7]);
    // The registers it left alone keep their patterns.
    EXPECT_EQ(checked.before.vector[3][0], checked.after.vector[3][0]);
    EXPECT_EQ(checked.before.general[3], checked.after.general[3]);
}

}  // namespace
