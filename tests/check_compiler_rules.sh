#!/bin/sh
# SPDX-License-Identifier: MIT
# The build's rules for compilers, read the way configure reads them (cmake/DorvaneFlags.cmake
# under a given compiler and target):
#   - any compiler but GCC and Clang stops configure with a message that says why;
#   - SSE2 arithmetic is asked for on 32-bit x86 only, never on another 32-bit target.
#   check_compiler_rules.sh SOURCE_DIR [CMAKE]
set -eu
source_dir="$1"
cmake="${2:-cmake}"
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
probe=$(mktemp)
trap 'rm -f "$probe"' EXIT
cat > "$probe" <<'PROBE'
include("${FLAGS}")
message(STATUS "x86_32=${DORVANE_X86_32}")
PROBE

# run_flags ID PROCESSOR POINTER_SIZE: configure's reading, and its exit status.
run_flags() {
  "$cmake" -DFLAGS="$source_dir/cmake/DorvaneFlags.cmake" -DCMAKE_CXX_COMPILER_ID="$1" \
    -DCMAKE_CXX_COMPILER="/usr/bin/$1-compiler" -DCMAKE_SYSTEM_PROCESSOR="$2" -DCMAKE_SIZEOF_VOID_P="$3" \
    -P "$probe" 2>&1
}

for id in IntelLLVM Intel MSVC NVHPC PGI XL; do
  if out=$(run_flags "$id" x86_64 8); then
    fail "$id is accepted"
  else
    case "$out" in
      *"GCC or Clang only"*) echo "refused: $id" ;;
      *) fail "$id refused without the message: $out" ;;
    esac
  fi
done

# id processor pointer-size: whether SSE2 arithmetic is asked for.
while read -r id processor size want; do
  out=$(run_flags "$id" "$processor" "$size") || { fail "$id on $processor refused: $out"; continue; }
  case "$out" in
    *"x86_32=$want"*) echo "$id on $processor ($size-byte pointers): x86_32=$want" ;;
    *) fail "$id on $processor ($size-byte pointers): expected x86_32=$want, got: $out" ;;
  esac
done <<'TABLE'
GNU i686 4 ON
GNU x86 4 ON
Clang i386 4 ON
GNU x86_64 8 OFF
Clang AMD64 8 OFF
GNU aarch64 8 OFF
GNU armv7l 4 OFF
GNU arm 4 OFF
Clang riscv32 4 OFF
AppleClang arm64 8 OFF
TABLE

[ "$failures" -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "compiler rules: as intended"
