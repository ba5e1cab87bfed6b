// SPDX-License-Identifier: MIT
/*
 * dorvane_parallel: the operations of dorvane (dorvane.h) on several threads, with the same bits.
 *
 *   int32_t matrix_parallel(threads, op, a, a_rows, a_cols, b, b_rows, b_cols, result, result2, swaps);
 *
 * A companion library (dorvane_parallel.dll, libdorvane_parallel.so) with one export. After
 * `threads`, its arguments, checks, statuses, aliasing rules and what it leaves in the buffers on
 * every status are those of matrix(), and so are its results, bit for bit: for every operation,
 * shape and floating-point state of the caller. dorvane defines every element of a result by its
 * own sequence of operations; this library splits the elements of a call among threads, each
 * element's whole sequence on one thread and in its order, so the number of threads changes
 * only the time a call takes.
 *
 * threads: how many threads the call may run on, the caller's among them (at most 64 are used).
 * 1 runs on the caller's thread alone; 0 or less means as many as the processors this process may
 * run on (its affinity). A call too small to gain from more threads, and every operation not yet
 * split, runs on the caller's thread alone.
 *
 * Threads: the library starts the threads of a call when the call first splits its work; they
 * wait for its later splits spinning, and are joined before the call returns. It keeps none
 * between calls, starts none when it is loaded and leaves none behind; its loading and unloading
 * run no code of its own. Several callers may call at once,
 * each with its own threads. A thread that the system refuses to start is done without: the call
 * runs on fewer threads, with the same bits. Each thread runs its parts in the caller's
 * floating-point state (x86: the rounding mode and FTZ/DAZ of MXCSR; ARM64: FPCR); the exception
 * flags that the parts raise are raised in the caller's state too, as one thread would.
 *
 * Memory: the heap requests of a call are those of matrix() for the same arguments (the scratch
 * its definition asks for); the library adds none of its own. A thread it starts takes the
 * system's default stack for a new thread.
 */
#ifndef DORVANE_PARALLEL_H
#define DORVANE_PARALLEL_H

#include <stdint.h>

#include "dorvane.h"

#if defined(_WIN32) || defined(__CYGWIN__)
#  if defined(DORVANE_BUILDING_PARALLEL_DLL)
#    define DORVANE_PARALLEL_API __declspec(dllexport)
#  elif defined(DORVANE_PARALLEL_STATIC)
#    define DORVANE_PARALLEL_API
#  else
#    define DORVANE_PARALLEL_API __declspec(dllimport)
#  endif
#else
#  if defined(DORVANE_BUILDING_PARALLEL_DLL)
#    define DORVANE_PARALLEL_API __attribute__((visibility("default")))
#  else
#    define DORVANE_PARALLEL_API
#  endif
#endif

#ifdef __cplusplus
extern "C" {
#endif

DORVANE_PARALLEL_API int32_t DORVANE_CALL matrix_parallel(int32_t threads, int32_t op,
                                                          const double *a, uint32_t a_rows, uint32_t a_cols,
                                                          const double *b, uint32_t b_rows, uint32_t b_cols,
                                                          double *result, double *result2, int32_t *swaps);

#ifdef __cplusplus
}
#endif

#endif /* DORVANE_PARALLEL_H */
