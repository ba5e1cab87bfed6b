#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every documented configuration configures, with GCC and with clang: each option alone (the
# others off), each sanitizer value on its own, and every option on (the fuzzers with clang only).
# The all-on build with clang is then built whole, and its library gives the pinned golden
# results. One build tree per configuration under build/configurations, reused by later runs.
set -euo pipefail
. scripts/packages.sh
ensure_packages cmake make g++ clang libclang-rt-14-dev libgtest-dev libbenchmark-dev libeigen3-dev \
                libopenblas-dev

jobs="${DORVANE_JOBS:-2}"
root=build/configurations
options=(DORVANE_BUILD_TESTS DORVANE_BUILD_EXAMPLES DORVANE_INSTALL DORVANE_BUILD_BENCHMARKS
         DORVANE_BUILD_FUZZERS)

# configure <compiler> <name> <option=value>...: every option off but those given.
configure() {
  local compiler=$1 name=$2
  shift 2
  local settings=()
  local option
  for option in "${options[@]}"; do settings+=("-D$option=OFF"); done
  settings+=(-DDORVANE_SANITIZE=)
  for option in "$@"; do settings+=("-D$option"); done
  local cc=gcc cxx=g++
  [ "$compiler" = clang ] && cc=clang cxx=clang++
  local tree="$root/$compiler-$name"
  if ! CC=$cc CXX=$cxx cmake -S . -B "$tree" -DCMAKE_BUILD_TYPE=Release "${settings[@]}" > "$tree.log" 2>&1; then
    cat "$tree.log"
    echo "configuration $compiler $name does not configure"
    return 1
  fi
  echo "configures: $compiler $name"
}

mkdir -p "$root"
for compiler in gcc clang; do
  for option in "${options[@]}"; do
    [ "$option" = DORVANE_BUILD_FUZZERS ] && [ "$compiler" != clang ] && continue
    configure "$compiler" "$(echo "${option#DORVANE_}" | tr 'A-Z_' 'a-z-')" "$option=ON"
  done
  for sanitizer in address undefined address,undefined thread; do
    configure "$compiler" "sanitize-${sanitizer/,/-}" "DORVANE_SANITIZE=$sanitizer"
  done
  all=()
  for option in "${options[@]}"; do
    [ "$option" = DORVANE_BUILD_FUZZERS ] && [ "$compiler" != clang ] && continue
    all+=("$option=ON")
  done
  configure "$compiler" all-on "${all[@]}"
done

tree="$root/clang-all-on"
cmake --build "$tree" -j"$jobs"
ctest --test-dir "$tree" --output-on-failure -R '^golden\.'
