#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The 64-bit Windows DLL, cross-built with mingw-w64 (x86_64) and tested under wine64: the
# behaviour tests through the DLL loaded by name, the x64 calling convention (callee-saved
# registers kept across calls, a client linked against the import library), the export and
# import tables, no x87 code, the allocation-failure tests, every kernel level against the
# reference build, the corpus compared bit for bit with the Linux x86-64 build and with the
# pinned golden results, and no fused multiply-add in the DLL.
set -euo pipefail
. scripts/packages.sh
ensure_packages cmake make g++ libgtest-dev binutils \
  g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 googletest wine wine64

jobs="${DORVANE_JOBS:-2}"
native=build/native
windows=build/windows64

# The native corpus program (the native stage's build tree, when it is there).
cmake -S . -B "$native" -DCMAKE_BUILD_TYPE=Release -DDORVANE_BUILD_TESTS=ON > /dev/null
cmake --build "$native" -j"$jobs" --target dorvane_corpus

toolchain=()  # given once: a configured tree keeps its toolchain
[ -f "$windows/CMakeCache.txt" ] || toolchain=(-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake)
cmake -S . -B "$windows" "${toolchain[@]}" -DCMAKE_BUILD_TYPE=Release -DDORVANE_BUILD_TESTS=ON \
  -DDORVANE_BUILD_DIFF_LEVELS=ON -DDORVANE_NATIVE_CORPUS="$PWD/$native/tests/corpus/dorvane_corpus" > /dev/null
cmake --build "$windows" -j"$jobs"

# The 64-bit wine prefix of this build tree; its first start creates it.
wine64=$(sed -n 's/^DORVANE_WINE:FILEPATH=//p' "$windows/CMakeCache.txt")
[ -x "$wine64" ] || { echo "wine64 not found (package wine64)" >&2; exit 1; }
export WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEPREFIX="$PWD/$windows/wineprefix"
trap 'wineserver -k 2> /dev/null || true' EXIT
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "creating the wine prefix $WINEPREFIX"
fi
"$wine64" cmd /c exit

(cd "$windows" && "$wine64" ./dorvane_example.exe > /dev/null)
ctest --test-dir "$windows" --output-on-failure -j"$jobs"
sh tests/check_no_fma.sh "$windows/dorvane.dll"
