#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The guides (docs/guides): every code block is its snippet file verbatim, and every snippet is
# compiled (C with -std=c99, C++ with -std=c++17, warnings as errors) or run (Python, on the
# source package), against the freshly built library; each program's output must be the .out
# file that the guide shows. (The C# example of README.md runs in stage 80-dotnet.)
set -euo pipefail
. scripts/packages.sh
ensure_packages cmake g++ make python3 python3-numpy
python=${DORVANE_PYTHON:-/usr/bin/python3}
cmake -S . -B build/clients -DCMAKE_BUILD_TYPE=Release -DDORVANE_BUILD_TESTS=OFF -DDORVANE_BUILD_EXAMPLES=ON > /dev/null
cmake --build build/clients -j"${DORVANE_JOBS:-2}" --target dorvane
"$python" scripts/guide_snippets.py check

library_dir="$PWD/build/clients"
out=build/guides
rm -rf "$out"
mkdir -p "$out"
passed=0
failed=0
for c_source in docs/guides/snippets/*.c; do
  name=$(basename "$c_source" .c)
  expected="docs/guides/snippets/$name.out"
  for language in c cpp py; do
    source="docs/guides/snippets/$name.$language"
    [ -f "$source" ] || { echo "FAILED: $source is missing"; failed=$((failed + 1)); continue; }
    built=0
    case "$language" in
      c) cc -std=c99 -Wall -Wextra -Wpedantic -Werror -ffp-contract=off -Iinclude "$source" -o "$out/$name-c" \
           -L"$library_dir" -ldorvane -lm -Wl,-rpath,"$library_dir" && built=1
         run=("$out/$name-c") ;;
      cpp) c++ -std=c++17 -Wall -Wextra -Wpedantic -Werror -ffp-contract=off -Iinclude "$source" -o "$out/$name-cpp" \
           -L"$library_dir" -ldorvane -Wl,-rpath,"$library_dir" && built=1
         run=("$out/$name-cpp") ;;
      py) built=1
          run=(env PYTHONPATH="$PWD/python" DORVANE_LIBRARY="$library_dir/libdorvane.so" "$python" "$source") ;;
    esac
    if [ "$built" -eq 1 ] && "${run[@]}" > "$out/$name.$language.out" && diff -u "$expected" "$out/$name.$language.out"; then
      passed=$((passed + 1))
    else
      echo "FAILED: $source (its output differs from $expected, or it failed)"
      failed=$((failed + 1))
    fi
  done
done
echo "guides: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
