#!/bin/sh
# SPDX-License-Identifier: MIT
# A shipped shared library must export exactly one symbol: matrix (the library), or the one given
# after the library's path (the companion's matrix_parallel).
set -eu
lib="$1"
expected="${2:-matrix}"
exports=$(nm -D --defined-only "$lib" | awk '$2 ~ /^[TtDdBbRrVvWwi]$/ { print $3 }' | sort -u)
if [ "$exports" != "$expected" ]; then
  echo "expected the single export '$expected', found:"
  echo "$exports"
  exit 1
fi
echo "exports: $exports"
