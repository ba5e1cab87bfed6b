// SPDX-License-Identifier: MIT
#include "threads.h"

#include <atomic>
#include <cstdint>
#include <vector>

#if defined(_WIN32)
#include <windows.h>

#include "../../src/platform/thread_block.h"
#else
#include <pthread.h>
#include <sched.h>
#endif

namespace testing_support {
namespace {

// Below a small stack on Linux: larger than any frame the library could have (the issue it
// guards against is a single frame that reaches past a one-page guard into the mapping below).
constexpr size_t kGuardBytes = size_t(1) << 20;
// The stack of the measuring thread: room for the pattern below its first frames.
constexpr size_t kMeasuringThreadStack = size_t(8) << 20;

#if defined(_WIN32)
// The lowest address of the running thread's (or fiber's) stack allocation, which the library
// reads to know the room it has.
uintptr_t *allocation_bottom() {
    return reinterpret_cast<uintptr_t *>(dorvane::thread_block::address() + dorvane::thread_block::kAllocationBottom);
}

// Leaves this thread (or fiber) the `bytes` of stack below its top, less the one page that Windows
// keeps as a guard at the end of a reservation, and makes the rest of its stack allocation
// inaccessible: wine reserves at least 1 MiB for every thread, whatever was asked (on Windows a
// reservation of `bytes` leaves nothing to do here). The thread environment block then tells the
// same as a reservation of `bytes` would; `confined` restores it before the stack is freed.
// False when the protection could not be set.
class confined {
public:
    explicit confined(size_t bytes) {
        using limits_fn = void(WINAPI *)(PULONG_PTR, PULONG_PTR);
        const auto stack_limits = reinterpret_cast<limits_fn>(reinterpret_cast<void *>(
            GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetCurrentThreadStackLimits")));
        if (stack_limits == nullptr) return;
        ULONG_PTR bottom = 0, top = 0;  // the whole allocation of this stack
        stack_limits(&bottom, &top);
        const uintptr_t limit = top - bytes + 4096;
        if (limit <= bottom) {
            ok_ = true;
            return;
        }
        void *below = reinterpret_cast<void *>(bottom);
        DWORD previous;
        ok_ = VirtualAlloc(below, limit - bottom, MEM_COMMIT, PAGE_READWRITE) != nullptr &&
              VirtualProtect(below, limit - bottom, PAGE_NOACCESS, &previous) != 0;
        if (ok_) {
            told_ = *allocation_bottom();
            *allocation_bottom() = top - bytes;
        }
    }
    ~confined() {
        if (told_ != 0) *allocation_bottom() = told_;
    }
    bool ok() const { return ok_; }

private:
    bool ok_ = false;
    uintptr_t told_ = 0;
};
#endif

// A thread that runs one function and ends. The stack is `stack_bytes`, a reservation on
// Windows when `reserve` (otherwise committed at once; a reservation that the system made
// larger is confined to the size asked), with a guard of `guard_bytes` on Linux.
class thread {
public:
    bool start(const std::function<void()> &body, size_t stack_bytes, size_t guard_bytes, bool reserve) {
        body_ = &body;
#if defined(_WIN32)
        (void)guard_bytes;
        confine_to_ = reserve ? stack_bytes : 0;
        handle_ = CreateThread(nullptr, stack_bytes, &thread::run, this,
                               reserve ? STACK_SIZE_PARAM_IS_A_RESERVATION : 0, nullptr);
        return handle_ != nullptr;
#else
        (void)reserve;
        pthread_attr_t attributes;
        if (pthread_attr_init(&attributes) != 0) return false;
        bool ok = pthread_attr_setstacksize(&attributes, stack_bytes) == 0 &&
                  (guard_bytes == 0 || pthread_attr_setguardsize(&attributes, guard_bytes) == 0);
        ok = ok && pthread_create(&handle_, &attributes, &thread::run, this) == 0;
        pthread_attr_destroy(&attributes);
        started_ = ok;
        return ok;
#endif
    }

    // False when the thread could not be given the stack asked for (its body did not run).
    bool join() {
#if defined(_WIN32)
        if (handle_ != nullptr) {
            WaitForSingleObject(handle_, INFINITE);
            CloseHandle(handle_);
            handle_ = nullptr;
        }
        return confined_;
#else
        if (started_) {
            pthread_join(handle_, nullptr);
            started_ = false;
        }
        return true;
#endif
    }

private:
#if defined(_WIN32)
    static DWORD WINAPI run(LPVOID self) {
        thread *t = static_cast<thread *>(self);
        if (t->confine_to_ == 0) {
            t->confined_ = true;
            (*t->body_)();
            return 0;
        }
        const confined stack(t->confine_to_);
        t->confined_ = stack.ok();
        if (t->confined_) (*t->body_)();
        return 0;
    }
    HANDLE handle_ = nullptr;
    size_t confine_to_ = 0;
    bool confined_ = false;
#else
    static void *run(void *self) {
        (*static_cast<thread *>(self)->body_)();
        return nullptr;
    }
    pthread_t handle_{};
    bool started_ = false;
#endif
    const std::function<void()> *body_ = nullptr;
};

// --- the measurement ---------------------------------------------------------------------------
// The measuring thread fills the stack below its own frames with a pattern, calls the body, and
// finds the lowest word that no longer holds the pattern. The three steps are separate functions
// called from the same frame, so each starts at the same depth; `kMargin` keeps the pattern clear
// of their own few locals.

constexpr uint64_t kPattern = 0x5eedf00dcafe5eedULL;
constexpr size_t kMargin = 512;
constexpr size_t kWords = kMeasuredStackBytes / sizeof(uint64_t);

struct measurement {
    const std::function<void()> *body;
    size_t told_room;
    uintptr_t painted_top;   // the pattern fills the kWords words below this address
    uintptr_t caller_frame;  // frame address of the function that calls the body
    size_t peak;
};

// Word by word downwards, so that a stack committed page by page (Windows) grows in order.
__attribute__((noinline, no_sanitize_address)) void paint(measurement *m) {
    const uintptr_t top = (reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) - kMargin) & ~uintptr_t(7);
    volatile uint64_t *p = reinterpret_cast<volatile uint64_t *>(top);
    for (size_t k = 1; k <= kWords; ++k) {
        *(p - k) = kPattern;
    }
    m->painted_top = top;
}

__attribute__((noinline)) void call_body(measurement *m) {
    m->caller_frame = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
#if defined(_WIN32)
    const uintptr_t own = *allocation_bottom();
    if (m->told_room != 0) *allocation_bottom() = m->caller_frame - m->told_room;
    (*m->body)();
    *allocation_bottom() = own;
#else
    (*m->body)();
#endif
    __asm__ __volatile__("" ::: "memory");  // no tail call: this frame stays below caller_frame
}

// A call that touched no word of the pattern used at most the gap above it: that gap is then the
// result, an upper bound.
__attribute__((noinline, no_sanitize_address)) void find_deepest(measurement *m) {
    const volatile uint64_t *p = reinterpret_cast<const volatile uint64_t *>(m->painted_top);
    uintptr_t deepest = m->painted_top;
    for (size_t k = kWords; k >= 1; --k) {
        if (*(p - k) != kPattern) {
            deepest = m->painted_top - k * sizeof(uint64_t);
            break;
        }
    }
    m->peak = m->caller_frame > deepest ? m->caller_frame - deepest : 0;
}

}  // namespace

bool run_on_small_stack(size_t stack_bytes, const std::function<void()> &body) {
    thread t;
    return t.start(body, stack_bytes, kGuardBytes, true) && t.join();
}

size_t measure_stack_use(const std::function<void()> &body, size_t told_room) {
    measurement m{&body, told_room, 0, 0, 0};
    const std::function<void()> measuring = [&m] {
        paint(&m);
        call_body(&m);
        find_deepest(&m);
    };
    thread t;
    if (!t.start(measuring, kMeasuringThreadStack, 0, false)) return 0;
    t.join();
    return m.peak;
}

#if defined(_WIN32)
namespace {

struct fiber_run {
    size_t stack_bytes;
    const std::function<void()> *body;
    void *thread_fiber;
    bool confined;
};

void WINAPI fiber_main(void *argument) {
    fiber_run *run = static_cast<fiber_run *>(argument);
    {
        const confined stack(run->stack_bytes);
        run->confined = stack.ok();
        if (run->confined) (*run->body)();
    }
    SwitchToFiber(run->thread_fiber);
}

}  // namespace

bool run_on_small_fiber(size_t stack_bytes, const std::function<void()> &body) {
    fiber_run run{stack_bytes, &body, nullptr, false};
    bool made = false;
    const std::function<void()> on_thread = [&] {
        run.thread_fiber = ConvertThreadToFiber(nullptr);
        if (run.thread_fiber == nullptr) return;
        void *fiber = CreateFiberEx(0, stack_bytes, 0, &fiber_main, &run);
        if (fiber != nullptr) {
            made = true;
            SwitchToFiber(fiber);
            DeleteFiber(fiber);
        }
        ConvertFiberToThread();
    };
    thread t;
    return t.start(on_thread, size_t(1) << 20, 0, false) && t.join() && made && run.confined;
}
#else
bool run_on_small_fiber(size_t, const std::function<void()> &) { return false; }
#endif

bool run_threads_together(unsigned count, const std::function<void(unsigned)> &body) {
    std::atomic<unsigned> waiting{0};
#if defined(_WIN32)
    HANDLE gate = CreateEventA(nullptr, TRUE, FALSE, nullptr);  // manual reset: opens for all
    if (gate == nullptr) return false;
    auto wait_at_gate = [&] { WaitForSingleObject(gate, INFINITE); };
#else
    pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t opened = PTHREAD_COND_INITIALIZER;
    bool open = false;
    auto wait_at_gate = [&] {
        pthread_mutex_lock(&lock);
        while (!open) pthread_cond_wait(&opened, &lock);
        pthread_mutex_unlock(&lock);
    };
#endif
    std::vector<std::function<void()>> bodies;
    for (unsigned i = 0; i < count; ++i) {
        bodies.push_back([&, i] {
            waiting.fetch_add(1);
            wait_at_gate();
            body(i);
        });
    }
    std::vector<thread> threads(count);
    unsigned started = 0;
    while (started < count && threads[started].start(bodies[started], size_t(1) << 20, 0, false)) ++started;
    // Every thread that exists is at the gate (or about to wait there) before it opens.
    while (waiting.load() < started) {
#if defined(_WIN32)
        Sleep(1);
#else
        sched_yield();
#endif
    }
#if defined(_WIN32)
    SetEvent(gate);
#else
    pthread_mutex_lock(&lock);
    open = true;
    pthread_cond_broadcast(&opened);
    pthread_mutex_unlock(&lock);
#endif
    for (unsigned i = 0; i < started; ++i) threads[i].join();
#if defined(_WIN32)
    CloseHandle(gate);
#endif
    return started == count;
}

}  // namespace testing_support
