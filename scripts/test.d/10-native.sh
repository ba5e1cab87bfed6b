#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The library on Linux x86-64 (Release): unit and behaviour tests, export list, example client.
set -euo pipefail
. scripts/packages.sh
ensure_packages cmake g++ make libgtest-dev binutils
cmake -S . -B build/native -DCMAKE_BUILD_TYPE=Release -DDORVANE_BUILD_TESTS=ON
cmake --build build/native -j"$DORVANE_JOBS"
./build/native/dorvane_example > /dev/null
ctest --test-dir build/native --output-on-failure -j"$DORVANE_JOBS"
# What this CPU could not run (a kernel level, a floating-point mode), by name.
grep -h '^SKIPPED' build/native/Testing/Temporary/LastTest.log || true
