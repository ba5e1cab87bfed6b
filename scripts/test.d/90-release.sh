#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The release kit (scripts/release.sh, docs/releasing.md): built twice, in this checkout and in
# a fresh clone elsewhere (later, with another umask), and every file of the two dist/ folders
# compared byte for byte (a difference names the file, the first differing offset and, inside an
# archive, the member). The Windows stages' usual Release DLLs must be the zips' bytes. Then
# every artifact is used as a user would, unpacked into an empty folder:
#   Windows zips   a C client compiled against include/ and linked against lib/dorvane.lib; a
#                  client without C runtime linked by lld-link against lib/dorvane.lib alone;
#                  a CMake project that finds the package with the mingw toolchain; the package
#                  as a Microsoft toolchain sees it. x64: every program run under wine64. x86:
#                  through the command DORVANE_WIN32_RUNNER names, else under wine where this
#                  machine runs 32-bit programs, else (or with DORVANE_WINE_VM=1) in the test
#                  virtual machine (tests/windows/vm), all three programs in one boot
#   Linux tarballs x86-64: a CMake project (find_package) and a pkg-config build, run; aarch64:
#                  a client linked against the library, run under qemu
#   source         the library built from the unpacked source archive gives the tarball's bytes
#   wheels         contents, tags, RECORD, the bundled library bytes; the Linux tags from the
#                  libraries' needs; the x86-64 wheel installed into a fresh virtual environment
#                  and the Python tests run against it; the aarch64 wheel installed by pip for its
#                  platform into a folder, imported here, and the Python tests run on its files
#                  with the x86-64 library (DORVANE_LIBRARY): this machine runs no arm64 Python
#   NuGet          the assembly references mscorlib alone; the C# tests and the README's C#
#                  example compiled against it with the 4.7.2 reference assemblies and run under
#                  mono with the package's native library; the native libraries are the archives'
#   SHA256SUMS     checked; the build information names the compilers
#
# DORVANE_WIN32_RUNNER: a command that runs a 32-bit Windows program, `RUNNER program.exe`, in
# the program's folder (which holds dorvane.dll), passing on its output and exit code.
set -euo pipefail
. scripts/packages.sh
ensure_packages git cmake make g++ binutils pkgconf unzip python3 python3-numpy python3-pytest python3-venv \
  python3-pip python3-setuptools python3-wheel g++-mingw-w64-i686 binutils-mingw-w64-i686 \
  g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 g++-aarch64-linux-gnu binutils-aarch64-linux-gnu \
  qemu-user mono-devel clang lld googletest libgtest-dev wine wine64 wine32:i386

jobs="${DORVANE_JOBS:-2}"
root=$PWD
started=$(date +%s)
work=$(mktemp -d)
trap 'wineserver -k 2> /dev/null || true; rm -rf "$work"' EXIT
kit() { /usr/bin/python3 "$root/scripts/release/kit.py" "$@"; }
say() { echo "--- release stage: $* ($(( $(date +%s) - started )) s)"; }
fail() { echo "FAILED: $*" >&2; exit 1; }

version=$(sed -n 's/^#define DORVANE_VERSION_STRING "\(.*\)"$/\1/p' include/dorvane.h)
[ -n "$version" ] || fail "include/dorvane.h: no DORVANE_VERSION_STRING"

# --- Two builds, compared byte for byte.
say "first build, in $root"
scripts/release.sh
dist=$root/dist
say "second build, in a fresh clone $work/second, umask 027"
git clone -q --no-hardlinks "$root" "$work/second"
git -C "$work/second" checkout -q "$(git rev-parse HEAD)"
(cd "$work/second" && umask 027 && DORVANE_RELEASE_BUILD="$work/second-build" scripts/release.sh > "$work/second.log" 2>&1) ||
  { cat "$work/second.log"; fail "the second release build"; }
say "comparing the two dist/ folders"
kit compare "$dist" "$work/second/dist" || fail "the two builds differ (above: the files and first offsets)"
rm -rf "$work/second" "$work/second-build"

# --- The usual Release DLLs of the Windows stages are the zips' DLLs.
usual_dll() {  # tree toolchain
  if [ ! -f "$1/CMakeCache.txt" ]; then
    cmake -S . -B "$1" -DCMAKE_TOOLCHAIN_FILE="$2" -DCMAKE_BUILD_TYPE=Release -DDORVANE_BUILD_TESTS=ON > /dev/null
  fi
  cmake --build "$1" -j"$jobs" --target dorvane > /dev/null
}
usual_dll build/windows cmake/mingw-i686.cmake
usual_dll build/windows64 cmake/mingw-x86_64.cmake
for pair in build/windows:windows-x86 build/windows64:windows-x64; do
  tree=${pair%%:*} name=${pair#*:}
  unzip -q -o "$dist/dorvane-$version-$name.zip" "dorvane-$version-$name/bin/dorvane.dll" -d "$work/usual-$name"
  zipped="$work/usual-$name/dorvane-$version-$name/bin/dorvane.dll"
  if ! cmp "$tree/dorvane.dll" "$zipped"; then
    fail "$tree/dorvane.dll (the Windows stage's Release build) is not the bytes of bin/dorvane.dll in dorvane-$version-$name.zip"
  fi
  echo "$tree/dorvane.dll is the zip's bin/dorvane.dll, byte for byte"
done
# The pinned golden results, from the x64 DLL that is the zip's (the 32-bit one runs where wine
# runs 32-bit programs, in stage 30-windows).
wine64=$(sed -n 's/^DORVANE_WINE:FILEPATH=//p' build/windows64/CMakeCache.txt)
[ -x "$wine64" ] || fail "wine64 not found (package wine64)"
# Also its version resource, read back under wine64, and the static checks of the DLL.
checks='^(golden\.same_bits_as_pinned|windows\.version_resource|windows\.dll_[a-z]+)$'
ctest --test-dir build/windows64 -N -R "$checks" | grep -E 'Total Tests: [5-9]' > /dev/null ||
  fail "build/windows64 lacks the tests golden.same_bits_as_pinned, windows.version_resource, windows.dll_*"
cmake --build build/windows64 -j"$jobs" --target dorvane_corpus dorvane_version_resource > /dev/null
ctest --test-dir build/windows64 --output-on-failure -R "$checks"

# --- The user tests.
# The Windows stages' wine prefixes (created by their first use).
export WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEPREFIX="$root/build/windows64/wineprefix"
"$wine64" cmd /c exit 2> /dev/null

unpack() {  # archive -> the unpacked top folder, in an empty folder of its own
  local archive="$dist/$1" into="$work/user-$1"
  [ -f "$archive" ] || fail "missing: dist/$1"
  rm -rf "$into" && mkdir "$into"
  case "$1" in
  *.zip|*.whl|*.nupkg) unzip -q "$archive" -d "$into" ;;
  *.tar.gz) tar -xzf "$archive" -C "$into" ;;
  esac
  echo "$into"
}
need() {  # folder file...: each must be there
  local folder=$1 file
  shift
  for file in "$@"; do
    [ -e "$folder/$file" ] || fail "$(basename "$folder"): missing $file"
  done
}
expect_line() {  # what output: the client's summary line
  grep -qx "release client $version: 7 passed, 0 failed" <<< "$2" || { echo "$2"; fail "$1: the client did not pass"; }
  echo "$1: $2"
}
imports_matrix() {  # objdump exe: dorvane.dll's matrix among the imports
  "$1" -p "$2" | awk '/DLL Name:/ { dll = $3 } dll == "dorvane.dll" && $NF == "matrix" { found = 1 } END { exit !found }' ||
    fail "$2 does not import matrix from dorvane.dll"
}

win32_in_vm() {  # true when 32-bit programs run in the test virtual machine (tests/windows/vm)
  [ -z "${DORVANE_WIN32_RUNNER:-}" ] && [ -n "$(wine32_vm_reason)" ]
}
win32_run() {  # folder program: run a 32-bit Windows program in its folder
  if [ -n "${DORVANE_WIN32_RUNNER:-}" ]; then
    (cd "$1" && $DORVANE_WIN32_RUNNER "$2")
  elif win32_in_vm; then
    # Run by win32_vm_batch, in one boot of the virtual machine: its output and status.
    cat "$1/$2.out"
    return "$(cat "$1/$2.status")"
  else
    (cd "$1" && WINEARCH=win32 WINEPREFIX="$root/build/windows/wineprefix" wine "$2")
  fi
}
win32_vm_batch() {  # folder program...: run the programs in one boot; win32_run reports each
  local folder=$1 inside=build/release-vm program
  shift
  echo "route for the 32-bit programs: the test virtual machine ($(wine32_vm_reason))"
  ensure_packages debootstrap qemu-system-x86 e2fsprogs
  rm -rf "$inside" && mkdir -p "$inside" && cp "$folder"/* "$inside/"
  local script="cd $inside"
  for program in "$@"; do
    script="$script; echo '=== begin $program'; wine ./$program; echo \"=== end $program \$?\""
  done
  tests/windows/vm/run.sh --copy "$inside" --seconds 900 -- sh -c "$script" | tee "$work/vm-release.log" ||
    fail "the test virtual machine did not run the 32-bit programs"
  for program in "$@"; do
    sed -n "/^=== begin $program\$/,/^=== end $program /p" "$work/vm-release.log" | sed '1d;$d' > "$folder/$program.out"
    sed -n "s/^=== end $program \([0-9]*\)\$/\1/p" "$work/vm-release.log" > "$folder/$program.status"
    [ -s "$folder/$program.status" ] || fail "the virtual machine gave no result for $program"
  done
  rm -rf "$inside"
}
win64_run() { (cd "$1" && "$wine64" "$2"); }

windows_zip() {  # name triple clang-target pointer-size runner
  local name=$1 triple=$2 target=$3 size=$4 run=$5 top out status
  say "user test: dorvane-$version-$name.zip"
  top="$(unpack "dorvane-$version-$name.zip")/dorvane-$version-$name"
  need "$top" bin/dorvane.dll lib/dorvane.lib lib/libdorvane.dll.a lib/dorvane.def include/dorvane.h \
    include/dorvane.hpp lib/cmake/dorvane/dorvaneConfig.cmake lib/cmake/dorvane/dorvaneConfigVersion.cmake \
    LICENSE CHANGELOG.md README.md licenses/README.txt licenses/gcc-runtime.copyright licenses/GPL-3 \
    licenses/mingw-w64-runtime.copyright
  sh tests/windows/check_dll.sh exports "$triple-objdump" "$top/bin/dorvane.dll"
  sh tests/windows/check_dll.sh imports "$triple-objdump" "$top/bin/dorvane.dll"
  "$triple-objdump" -p "$top/bin/dorvane.dll" | grep 'Time/Date[[:space:]]*Thu Jan  1 00:00:00 1970' > /dev/null ||
    fail "$name bin/dorvane.dll: the PE header has a time stamp"
  local imp=__imp_matrix
  [ "$size" = 4 ] && imp=__imp__matrix
  "$triple-nm" "$top/lib/dorvane.lib" | grep " I $imp\$" > /dev/null || fail "$name lib/dorvane.lib has no $imp"
  grep -qx '    matrix' "$top/lib/dorvane.def" || fail "$name lib/dorvane.def does not export matrix"
  # The C client: the archive's header, linked against dorvane.lib, the DLL beside it.
  local programs="$work/programs-$name"
  mkdir -p "$programs"
  cp "$top/bin/dorvane.dll" "$programs/"
  "$triple-gcc" -std=c99 -Wall -Wextra -Werror -I "$top/include" tests/release/client.c "$top/lib/dorvane.lib" \
    -static -o "$programs/client.exe"
  imports_matrix "$triple-objdump" "$programs/client.exe"
  # Without C runtime, Microsoft ABI, lld-link, dorvane.lib alone (x86: /SAFESEH by default).
  clang --target="$target" -ffreestanding -fno-builtin -O1 -Wall -Wextra -Werror -I "$top/include" \
    -c tests/release/nocrt.c -o "$work/nocrt-$name.obj"
  lld-link -nologo -entry:client_start -subsystem:console -nodefaultlib -out:"$programs/nocrt.exe" \
    "$work/nocrt-$name.obj" "$top/lib/dorvane.lib"
  imports_matrix "$triple-objdump" "$programs/nocrt.exe"
  echo "$name: lld-link linked a client without C runtime against lib/dorvane.lib; it imports matrix from dorvane.dll"
  # CMake with the mingw toolchain: find_package from the unpacked folder, libdorvane.dll.a.
  cmake -S tests/release/consumer -B "$work/cmake-$name" -DCMAKE_SYSTEM_NAME=Windows \
    -DCMAKE_C_COMPILER="$triple-gcc" -DCMAKE_PREFIX_PATH="$top" -DDORVANE_EXPECTED_VERSION="$version" > "$work/cmake-$name.log" ||
    { cat "$work/cmake-$name.log"; fail "$name: the CMake project did not find the package in the unpacked zip"; }
  cmake --build "$work/cmake-$name" > /dev/null
  grep -qx "$top/lib/libdorvane.dll.a" "$work/cmake-$name/linked-library.txt" ||
    fail "$name: with mingw the package links $(cat "$work/cmake-$name/linked-library.txt"), not lib/libdorvane.dll.a"
  cp "$work/cmake-$name/release_client.exe" "$programs/cmake_client.exe"
  imports_matrix "$triple-objdump" "$programs/cmake_client.exe"
  cmake -S tests/release/msvc-package -B "$work/msvc-$name" -DCMAKE_PREFIX_PATH="$top" -DDORVANE_POINTER_SIZE="$size" |
    grep 'MSVC (' || fail "$name: the package as a Microsoft toolchain sees it"
  # Run them.
  if [ "$run" = win32_run ] && win32_in_vm; then
    win32_vm_batch "$programs" client.exe cmake_client.exe nocrt.exe
  fi
  for program in client.exe cmake_client.exe nocrt.exe; do
    status=0
    out=$("$run" "$programs" "$program" 2>&1) || status=$?
    out=${out//$'\r'/}  # a Windows program's lines end in CR LF
    case "$program" in
    nocrt.exe)
      [ "$status" = 0 ] || fail "$name nocrt.exe (lld-link, dorvane.lib) exited with $status: check $status failed"
      echo "$name: nocrt.exe (lld-link, no C runtime) ran: exit code 0" ;;
    *)
      [ "$status" = 0 ] || { echo "$out"; fail "$name $program exited with $status"; }
      expect_line "$name $program" "$out" ;;
    esac
  done
}
windows_zip windows-x64 x86_64-w64-mingw32 x86_64-pc-windows-msvc 8 win64_run
windows_zip windows-x86 i686-w64-mingw32 i686-pc-windows-msvc 4 win32_run

say "user test: dorvane-$version-linux-x86_64.tar.gz"
top="$(unpack "dorvane-$version-linux-x86_64.tar.gz")/dorvane-$version-linux-x86_64"
so="lib/libdorvane.so.$version"
need "$top" "$so" lib/libdorvane.so.0 lib/libdorvane.so include/dorvane.h include/dorvane.hpp \
  lib/cmake/dorvane/dorvaneConfig.cmake lib/pkgconfig/dorvane.pc LICENSE CHANGELOG.md
[ "$(readlink "$top/lib/libdorvane.so.0")" = "libdorvane.so.$version" ] || fail "linux-x86_64: lib/libdorvane.so.0 is no link to $so"
readelf -d "$top/$so" | grep 'Library soname: \[libdorvane.so.0\]' > /dev/null || fail "linux-x86_64: $so has no SONAME libdorvane.so.0"
cmake -S tests/release/consumer -B "$work/cmake-linux" -DCMAKE_PREFIX_PATH="$top" -DDORVANE_EXPECTED_VERSION="$version" > /dev/null
cmake --build "$work/cmake-linux" > /dev/null
grep -qx "$top/lib/libdorvane.so.$version" "$work/cmake-linux/linked-library.txt" || fail "linux-x86_64: CMake linked another library"
expect_line "linux-x86_64 CMake client" "$("$work/cmake-linux/release_client")"
ldd "$work/cmake-linux/release_client" | grep -F "$top/lib/libdorvane.so.0" > /dev/null || fail "linux-x86_64: the CMake client loads another library"
export PKG_CONFIG_PATH="$top/lib/pkgconfig"
[ "$(pkg-config --modversion dorvane)" = "$version" ] || fail "linux-x86_64 lib/pkgconfig/dorvane.pc: version is not $version"
# shellcheck disable=SC2046
cc -std=c99 -Wall -Wextra -Werror tests/release/client.c $(pkg-config --cflags --libs dorvane) -o "$work/pkg-config-client"
unset PKG_CONFIG_PATH
expect_line "linux-x86_64 pkg-config client" "$(LD_LIBRARY_PATH="$top/lib" "$work/pkg-config-client")"

say "user test: dorvane-$version-linux-aarch64.tar.gz"
top="$(unpack "dorvane-$version-linux-aarch64.tar.gz")/dorvane-$version-linux-aarch64"
need "$top" "$so" lib/libdorvane.so.0 lib/libdorvane.so include/dorvane.h lib/cmake/dorvane/dorvaneConfig.cmake \
  lib/pkgconfig/dorvane.pc LICENSE CHANGELOG.md
aarch64-linux-gnu-readelf -h "$top/$so" | grep 'AArch64' > /dev/null || fail "linux-aarch64: $so is not an AArch64 library"
aarch64-linux-gnu-gcc -std=c99 -Wall -Wextra -Werror -I "$top/include" tests/release/client.c -L "$top/lib" -ldorvane \
  -o "$work/aarch64-client"
expect_line "linux-aarch64 client under qemu" \
  "$(qemu-aarch64 -L /usr/aarch64-linux-gnu -E LD_LIBRARY_PATH="$top/lib" "$work/aarch64-client")"

say "user test: dorvane-$version.tar.gz (source)"
source_top="$(unpack "dorvane-$version.tar.gz")/dorvane-$version"
git archive --format=tar HEAD | tar -t | sort > "$work/commit-files"
(cd "$source_top" && find . -type f -o -type l | sed 's,^\./,,' | sort) > "$work/archive-files"
grep -v '/$' "$work/commit-files" | diff -u - "$work/archive-files" || fail "dorvane-$version.tar.gz does not hold the commit's files"
cmake -S "$source_top" -B "$work/source-build" -DCMAKE_BUILD_TYPE=Release -DDORVANE_BUILD_TESTS=OFF \
  -DDORVANE_BUILD_EXAMPLES=OFF > /dev/null
cmake --build "$work/source-build" -j"$jobs" --target dorvane > /dev/null
cmp "$work/source-build/libdorvane.so.$version" "$work/user-dorvane-$version-linux-x86_64.tar.gz/dorvane-$version-linux-x86_64/$so" ||
  fail "the library built from dorvane-$version.tar.gz is not the bytes of the linux-x86_64 tarball's $so"
echo "source: the library built from the unpacked source archive is the linux-x86_64 tarball's $so, byte for byte"

say "user test: the wheels"
/usr/bin/python3 - "$dist" "$version" "$work" <<'CHECK'
import base64, hashlib, os, re, sys, zipfile
dist, version, work = sys.argv[1:4]
libraries = {
    "win32": ("dorvane.dll", "%s/user-dorvane-%s-windows-x86.zip/dorvane-%s-windows-x86/bin/dorvane.dll"),
    "win_amd64": ("dorvane.dll", "%s/user-dorvane-%s-windows-x64.zip/dorvane-%s-windows-x64/bin/dorvane.dll"),
    "manylinux_x86_64": ("libdorvane.so.0", "%s/user-dorvane-%s-linux-x86_64.tar.gz/dorvane-%s-linux-x86_64/lib/libdorvane.so." + version),
    "manylinux_aarch64": ("libdorvane.so.0", "%s/user-dorvane-%s-linux-aarch64.tar.gz/dorvane-%s-linux-aarch64/lib/libdorvane.so." + version),
}
wheels = sorted(name for name in os.listdir(dist) if name.endswith(".whl"))
def fail(text):
    sys.exit("FAILED: " + text)
if len(wheels) != len(libraries):
    fail("expected %d wheels in dist/, found %s" % (len(libraries), wheels))
seen = set()
for wheel in wheels:
    match = re.fullmatch(r"dorvane-%s-py3-none-(.+)\.whl" % re.escape(version), wheel)
    if not match:
        fail("%s: not named dorvane-%s-py3-none-<platform>.whl" % (wheel, version))
    platform = match.group(1)
    kind = platform
    if platform.startswith("manylinux"):
        matches = [re.fullmatch(r"manylinux(?:_\d+_\d+|2014)_(x86_64|aarch64)", tag) for tag in platform.split(".")]
        arches = set(match.group(1) for match in matches if match)
        if None in matches or len(arches) != 1:
            fail("%s: the platform tags %s do not name one architecture" % (wheel, platform))
        kind = "manylinux_" + arches.pop()
    if kind not in libraries:
        fail("%s: unexpected platform tag %s" % (wheel, platform))
    seen.add(kind)
    library_name, archive_library = libraries[kind]
    info = "dorvane-%s.dist-info/" % version
    with zipfile.ZipFile(os.path.join(dist, wheel)) as archive:
        names = archive.namelist()
        for needed in ["dorvane/__init__.py", "dorvane/py.typed", "dorvane/LICENSE", "dorvane/_bundled.py",
                       "dorvane/" + library_name, info + "METADATA", info + "WHEEL", info + "RECORD"]:
            if needed not in names:
                fail("%s: missing %s" % (wheel, needed))
        tags = re.findall(r"^Tag: (.+)$", archive.read(info + "WHEEL").decode(), re.M)
        expected = ["py3-none-" + tag for tag in platform.split(".")]
        if tags != expected:
            fail("%s: WHEEL tags %s, the file name says %s" % (wheel, tags, expected))
        if "Root-Is-Purelib: false" not in archive.read(info + "WHEEL").decode():
            fail("%s: WHEEL does not say Root-Is-Purelib: false" % wheel)
        metadata = archive.read(info + "METADATA").decode()
        if not re.search(r"^Version: %s$" % re.escape(version), metadata, re.M) or "Requires-Dist: numpy" not in metadata:
            fail("%s: METADATA lacks the version %s or the NumPy requirement" % (wheel, version))
        bundled = archive.read("dorvane/_bundled.py").decode()
        if "VERSION = %r" % version not in bundled or "LIBRARY = %r" % library_name not in bundled:
            fail("%s: dorvane/_bundled.py does not name version %s and %s" % (wheel, version, library_name))
        record = archive.read(info + "RECORD").decode().splitlines()
        listed = set()
        for line in record:
            path, digest, size = line.rsplit(",", 2)
            listed.add(path)
            if path == info + "RECORD":
                continue
            data = archive.read(path)
            real = "sha256=" + base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
            if digest != real or int(size) != len(data):
                fail("%s: RECORD's hash or size of %s is wrong" % (wheel, path))
        if listed != set(names):
            fail("%s: RECORD lists %s, the wheel holds %s" % (wheel, sorted(listed), sorted(names)))
        with open(archive_library % (work, version, version), "rb") as file:
            if archive.read("dorvane/" + library_name) != file.read():
                fail("%s: dorvane/%s is not the bytes of the %s archive's library" % (wheel, library_name, kind))
    print("%s: tags %s, dorvane/%s = the archive's library, RECORD checked" % (wheel, ", ".join(tags), library_name))
if seen != set(libraries):
    fail("wheels for %s, expected %s" % (sorted(seen), sorted(libraries)))
CHECK
# The Linux wheels' tags from the libraries' needs, as the release build chose them.
for arch in x86_64 aarch64; do
  wheel=$(cd "$dist" && ls dorvane-"$version"-py3-none-manylinux*_"$arch".whl)
  tag=$(kit linux-tag "$work/user-dorvane-$version-linux-$arch.tar.gz/dorvane-$version-linux-$arch/$so" "$arch")
  echo "linux-$arch library: $tag"
  [ "$wheel" = "dorvane-$version-py3-none-${tag%% *}.whl" ] || fail "$wheel: the library's needs give the tag ${tag%% *}"
  [ "$arch" = aarch64 ] && aarch64_wheel=$wheel || linux_wheel=$wheel
done
/usr/bin/python3 -m venv --system-site-packages "$work/venv"
PIP_NO_INDEX=1 PIP_DISABLE_PIP_VERSION_CHECK=1 PIP_ROOT_USER_ACTION=ignore \
  "$work/venv/bin/python" -m pip install -q --no-deps "$dist/$linux_wheel"
(cd "$work" && unset DORVANE_LIBRARY && DORVANE_TEST_INSTALLED=1 "$work/venv/bin/python" -m pytest -p no:cacheprovider -q \
   "$root/python/tests" | tail -n 2)
(cd "$work" && "$work/venv/bin/python" - "$version" <<'CHECK'
import os, sys
import dorvane
assert dorvane.__version__ == sys.argv[1], dorvane.__version__
loaded = dorvane.load().path
assert loaded.startswith(os.path.dirname(dorvane.__file__)) and loaded.endswith("libdorvane.so.0"), loaded
assert dorvane.det([[0, 2], [3, 0]]) == -6.0
# The loader's message on Windows names this Python's width and the matching wheel.
sys.platform = "win32"
try:
    dorvane.Library("no-such-folder/dorvane.dll")
except OSError as error:
    message = str(error)
else:
    raise AssertionError("a missing DLL loaded")
assert "this Python is 64-bit" in message and "win_amd64" in message, message
print("installed wheel: dorvane", dorvane.__version__, "from", loaded, "; on Windows the loader would say:", message[:110], "...")
CHECK
)
# The aarch64 wheel: pip installs it for its own platform (the tag must be one that pip takes for
# manylinux_2_17_aarch64) into a folder; no arm64 Python runs here, so the package is imported and
# tested on x86-64 with the x86-64 library by DORVANE_LIBRARY, and its own library checked apart.
PIP_NO_INDEX=1 PIP_DISABLE_PIP_VERSION_CHECK=1 PIP_ROOT_USER_ACTION=ignore \
  "$work/venv/bin/python" -m pip install -q --no-deps --only-binary=:all: --platform manylinux_2_17_aarch64 \
  --target "$work/aarch64-site" "$dist/$aarch64_wheel"
x86_library="$work/user-dorvane-$version-linux-x86_64.tar.gz/dorvane-$version-linux-x86_64/$so"
(cd "$work" && DORVANE_LIBRARY="$x86_library" DORVANE_TEST_INSTALLED=1 PYTHONPATH="$work/aarch64-site" \
   "$work/venv/bin/python" -m pytest -p no:cacheprovider -q \
   -k "not test_installed_package_carries_and_loads_its_library" \
   "$root/python/tests" | tail -n 2)
(cd "$work" && PYTHONPATH="$work/aarch64-site" "$work/venv/bin/python" - "$version" "$work/aarch64-site" \
   "$work/user-dorvane-$version-linux-aarch64.tar.gz/dorvane-$version-linux-aarch64/$so" <<'CHECK'
import os, subprocess, sys
version, site, tarball_library = sys.argv[1:4]
import dorvane
from dorvane import _bundled
here = os.path.dirname(dorvane.__file__)
assert here == os.path.join(site, "dorvane"), here
assert dorvane.__version__ == version and _bundled.LIBRARY == "libdorvane.so.0", (dorvane.__version__, _bundled.LIBRARY)
bundled = os.path.join(here, _bundled.LIBRARY)
with open(bundled, "rb") as a, open(tarball_library, "rb") as b:
    assert a.read() == b.read(), "the installed libdorvane.so.0 is not the aarch64 tarball's library"
header = subprocess.run(["readelf", "-h", bundled], check=True, capture_output=True, text=True).stdout
assert "AArch64" in header, header
os.environ.pop("DORVANE_LIBRARY", None)
try:
    dorvane.Library()
except OSError as error:  # an AArch64 library on x86-64: the loader names the file it tried
    assert bundled in str(error), error
else:
    raise AssertionError("the aarch64 library loaded on x86-64")
print("aarch64 wheel: installed by pip for manylinux_2_17_aarch64; dorvane", version, "imports; its", _bundled.LIBRARY,
      "is the aarch64 tarball's AArch64 library, which this x86-64 Python does not load")
CHECK
)

say "user test: Dorvane.$version.nupkg"
nupkg="$(unpack "Dorvane.$version.nupkg")"
need "$nupkg" Dorvane.nuspec "[Content_Types].xml" _rels/.rels lib/net472/Dorvane.dll LICENSE.txt \
  runtimes/win-x86/native/dorvane.dll runtimes/win-x64/native/dorvane.dll runtimes/linux-x64/native/libdorvane.so \
  runtimes/linux-arm64/native/libdorvane.so
grep -q "<version>$version</version>" "$nupkg/Dorvane.nuspec" || fail "Dorvane.nuspec: the version is not $version"
! grep -n '<dependency ' "$nupkg/Dorvane.nuspec" || fail "Dorvane.nuspec declares a dependency (above); the assembly uses none"
sh tests/dotnet/check_assembly.sh "$nupkg/lib/net472/Dorvane.dll"
for pair in win-x86/native/dorvane.dll:windows-x86.zip/dorvane-$version-windows-x86/bin/dorvane.dll \
            win-x64/native/dorvane.dll:windows-x64.zip/dorvane-$version-windows-x64/bin/dorvane.dll \
            linux-x64/native/libdorvane.so:linux-x86_64.tar.gz/dorvane-$version-linux-x86_64/$so \
            linux-arm64/native/libdorvane.so:linux-aarch64.tar.gz/dorvane-$version-linux-aarch64/$so; do
  cmp "$nupkg/runtimes/${pair%%:*}" "$work/user-dorvane-$version-${pair#*:}" ||
    fail "Dorvane.$version.nupkg runtimes/${pair%%:*} is not the bytes of the archive's library"
done
mkdir "$work/csharp"
cp "$nupkg/lib/net472/Dorvane.dll" "$nupkg/runtimes/linux-x64/native/libdorvane.so" "$work/csharp/"
mcs -noconfig -sdk:4.7.2-api -warn:4 -warnaserror -r:"$work/csharp/Dorvane.dll" -out:"$work/csharp/Example.exe" \
  docs/guides/snippets/example.cs
mcs -noconfig -sdk:4.7.2-api -unsafe -warn:4 -warnaserror -r:"$work/csharp/Dorvane.dll" -out:"$work/csharp/DorvaneTests.exe" \
  tests/dotnet/DorvaneTests.cs
(cd "$work/csharp" && mono ./Example.exe) > "$work/csharp/example.out"
diff -u docs/guides/snippets/example-cs.out "$work/csharp/example.out" ||
  fail "the C# example with the NuGet package's assembly and libdorvane.so printed something else"
(cd "$work/csharp" && LD_LIBRARY_PATH=. mono ./DorvaneTests.exe) || fail "the C# tests against the NuGet package's assembly"
echo "nupkg: the C# tests and the README's C# example, compiled against lib/net472/Dorvane.dll, ran under mono with runtimes/linux-x64/native/libdorvane.so"

say "SHA256SUMS and build information"
(cd "$dist" && sha256sum --quiet -c SHA256SUMS) || fail "dist/SHA256SUMS does not match the files"
listed=$(awk '{ print $2 }' "$dist/SHA256SUMS" | sort | tr '\n' ' ')
present=$(cd "$dist" && ls | grep -vx SHA256SUMS | sort | tr '\n' ' ')
[ "$listed" = "$present" ] || fail "dist/SHA256SUMS lists '$listed', dist holds '$present'"
grep -q 'i686-w64-mingw32-g++-posix' "$dist/dorvane-$version-build-info.txt" && grep -q '^  mono-devel ' "$dist/dorvane-$version-build-info.txt" ||
  fail "dorvane-$version-build-info.txt does not name the compilers and packages"
(cd "$dist" && for file in *; do printf '  %9d  %s\n' "$(stat -c %s "$file")" "$file"; done)
say "release kit: two identical builds, every artifact used as a user would"
