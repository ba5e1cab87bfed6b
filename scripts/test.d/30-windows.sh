#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The 32-bit Windows DLL, the product, cross-built with mingw-w64 (i686) and run under wine: the
# behaviour tests through the DLL loaded by name, misaligned-stack calls, the stack budget and
# threads, the allocation-failure tests on a 32-bit build, the differential tests (tests/diff:
# every operation of the DLL and of every kernel level against the reference build), the corpus
# compared bit for bit with the Linux x86-64 build and with the pinned golden results, the example
# client, the export and import tables, no x87 code and no fused multiply-add. On a kernel that
# cannot execute 32-bit programs the programs run in the test virtual machine (tests/windows/vm),
# whose software CPU lacks AVX-512: that one level is then compared only where the DLL runs
# natively, and the differential tests say SKIPPED for it.
set -euo pipefail
. scripts/windows.sh
windows_stage x86
