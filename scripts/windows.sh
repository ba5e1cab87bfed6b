# SPDX-License-Identifier: MIT
# Sourced by the Windows stages: the steps that the 32-bit and the 64-bit DLL share. Builds the
# native corpus program and the Windows tree (the DLL and its test programs, the differential tests
# among them), runs the DLL's static checks on this machine, then every test program under wine:
# directly where this machine runs the DLL's programs, otherwise (32-bit programs on a kernel that
# cannot execute them, or DORVANE_WINE_VM=1) inside the test virtual machine (tests/windows/vm).
. scripts/packages.sh

# windows_stage x86|x64
windows_stage() {
  local arch=$1 jobs=${DORVANE_JOBS:-2} native=build/native
  local tree toolchain winearch
  local -a packages
  case "$arch" in
    x86)
      tree=build/windows toolchain=cmake/mingw-i686.cmake winearch=win32
      packages=(g++-mingw-w64-i686 binutils-mingw-w64-i686 wine wine32:i386) ;;
    x64)
      tree=build/windows64 toolchain=cmake/mingw-x86_64.cmake winearch=win64
      packages=(g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 wine wine64) ;;
    *) echo "windows_stage: x86 or x64, not $arch" >&2; return 2 ;;
  esac
  ensure_packages cmake make g++ libgtest-dev binutils googletest "${packages[@]}"

  # The native corpus program, which the Windows corpus must match bit for bit.
  cmake -S . -B "$native" -DCMAKE_BUILD_TYPE=Release -DDORVANE_BUILD_TESTS=ON > /dev/null
  cmake --build "$native" -j"$jobs" --target dorvane_corpus

  local -a toolchain_arg=()  # given once: a configured tree keeps its toolchain
  [ -f "$tree/CMakeCache.txt" ] || toolchain_arg=(-DCMAKE_TOOLCHAIN_FILE="$toolchain")
  cmake -S . -B "$tree" "${toolchain_arg[@]}" -DCMAKE_BUILD_TYPE=Release -DDORVANE_BUILD_TESTS=ON \
    -DDORVANE_NATIVE_CORPUS="$PWD/$native/tests/corpus/dorvane_corpus" > /dev/null
  cmake --build "$tree" -j"$jobs"

  # What objdump reads on this machine: exports, imports, no x87, the stack realignment, no fused
  # multiply-add.
  ctest --test-dir "$tree" --output-on-failure -j"$jobs" -R '^windows\.dll_'
  sh tests/check_no_fma.sh "$tree/dorvane.dll"

  local wine
  wine=$(sed -n 's/^DORVANE_WINE:FILEPATH=//p' "$tree/CMakeCache.txt")
  local vm_reason=
  [ "$arch" = x86 ] && vm_reason=$(wine32_vm_reason)
  if [ -n "$vm_reason" ]; then
    echo "route: the test virtual machine ($vm_reason)"
    ensure_packages debootstrap qemu-system-x86 e2fsprogs
    local -a copy=(--copy "$tree" --copy "$native/tests/corpus/dorvane_corpus")
    local lib
    for lib in "$native"/libdorvane.so*; do copy+=(--copy "$lib"); done
    # Emulated, the robustness tables take their smaller shapes and the differential tests their
    # fewer trials (every operation still at every level that the machine's CPU runs); every test
    # has a time limit.
    tests/windows/vm/run.sh "${copy[@]}" --seconds "${DORVANE_VM_SECONDS:-2400}" -- sh -c "
      cd '$tree' && wine ./dorvane_example.exe > /dev/null &&
      DORVANE_ROBUST_SMALL=1 DORVANE_DIFF_SMALL=1 ctest --output-on-failure -j$jobs --timeout 1200 -E '^windows\\.dll_' &&
      { grep -h '^SKIPPED' Testing/Temporary/LastTest.log | awk '!seen[\$0]++'; }"
    return
  fi
  echo "route: wine on this machine ($wine)"
  [ -x "$wine" ] || { echo "wine not found: $wine" >&2; return 1; }
  export WINEARCH=$winearch WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEPREFIX="$PWD/$tree/wineprefix"
  trap 'wineserver -k 2> /dev/null || true' EXIT
  [ -f "$WINEPREFIX/system.reg" ] || echo "creating the wine prefix $WINEPREFIX"
  "$wine" cmd /c exit
  (cd "$tree" && "$wine" ./dorvane_example.exe > /dev/null)
  ctest --test-dir "$tree" --output-on-failure -j"$jobs" -E '^windows\.dll_'
  # Each differential part names what it leaves out: each line once.
  grep -h '^SKIPPED' "$tree/Testing/Temporary/LastTest.log" | awk '!seen[$0]++' || true
}
