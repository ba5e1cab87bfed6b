#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The 64-bit Windows DLL, cross-built with mingw-w64 (x86_64) and run under wine64: the behaviour
# tests through the DLL loaded by name, the x64 calling convention (callee-saved registers kept
# across calls, a client linked against the import library), the stack budget and threads, the
# allocation-failure tests, the differential tests (tests/diff), the corpus compared
# bit for bit with the Linux x86-64 build and with the pinned golden results, the export and
# import tables, no x87 code and no fused multiply-add.
set -euo pipefail
. scripts/windows.sh
windows_stage x64
