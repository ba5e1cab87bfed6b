#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Rewrites tests/golden/golden.txt, the pinned results of the corpus (tests/corpus/corpus.cpp),
# from the native Release build. Run it only when a change of results, or of the corpus, is
# intended, and commit the new file in a commit of its own that says why the bits changed.
# Every target's test suite checks its results against this file.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
ensure_packages cmake g++ make libgtest-dev
tree=build/native
cmake -S . -B "$tree" -DCMAKE_BUILD_TYPE=Release -DDORVANE_BUILD_TESTS=ON > /dev/null
cmake --build "$tree" -j"${DORVANE_JOBS:-2}" --target dorvane_corpus
"$tree/tests/corpus/dorvane_corpus" digest tests/golden/golden.txt
git --no-pager diff --stat -- tests/golden/golden.txt || true
echo "review the changed calls (git diff tests/golden/golden.txt), then commit this file on its own"
