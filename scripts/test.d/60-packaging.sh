#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The four ways into a CMake project. Installing: `cmake --install` into a temporary prefix,
# which is then moved elsewhere (every installed path must be relative); a small outside project
# (tests/consumer) is built against it once through find_package and once through pkg-config,
# and run. Then the same project takes the source tree with add_subdirectory (no build type of
# its own) and an archive of it with FetchContent (Debug), and checks that dorvane leaves its
# build type and options alone; installing it must install nothing of dorvane's. The version is
# the header's in every installed file. Also runs the C++ example.
set -euo pipefail
. scripts/packages.sh
ensure_packages cmake g++ make pkgconf
cmake -S . -B build/clients -DCMAKE_BUILD_TYPE=Release -DDORVANE_BUILD_TESTS=OFF -DDORVANE_BUILD_EXAMPLES=ON
cmake --build build/clients -j"$DORVANE_JOBS" --target dorvane dorvane_cpp_client
./build/clients/dorvane_cpp_client > /dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install build/clients --prefix "$work/staged" > /dev/null
mv "$work/staged" "$work/prefix"
prefix="$work/prefix"
libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' build/clients/CMakeCache.txt)
for file in include/dorvane.h include/dorvane.hpp "$libdir/libdorvane.so" "$libdir/libdorvane.so.0" \
            "$libdir/cmake/dorvane/dorvaneConfig.cmake" "$libdir/cmake/dorvane/dorvaneConfigVersion.cmake" \
            "$libdir/cmake/dorvane/dorvaneTargets.cmake" "$libdir/pkgconfig/dorvane.pc"; do
  [ -e "$prefix/$file" ] || { echo "not installed: $file" >&2; exit 1; }
done
if grep -rF "$work/staged" "$prefix" > /dev/null; then
  echo "the installed files name the install prefix; they must be relocatable:" >&2
  grep -rlF "$work/staged" "$prefix" >&2
  exit 1
fi

sh tests/check_version.sh . "$prefix" "$libdir"

cmake -S tests/consumer -B "$work/by-package" -DDORVANE_CONSUMER_VIA=package -DCMAKE_PREFIX_PATH="$prefix"
cmake --build "$work/by-package" -j"$DORVANE_JOBS"
"$work/by-package/consumer_c"
"$work/by-package/consumer_cpp"

PKG_CONFIG_PATH="$prefix/$libdir/pkgconfig" cmake -S tests/consumer -B "$work/by-pkg-config" \
  -DDORVANE_CONSUMER_VIA=pkg-config
cmake --build "$work/by-pkg-config" -j"$DORVANE_JOBS"
"$work/by-pkg-config/consumer_c"
"$work/by-pkg-config/consumer_cpp"

# A library built elsewhere must not be picked up by accident: the consumers ran against this one.
ldd "$work/by-package/consumer_c" | grep -F "$prefix/$libdir/libdorvane.so.0"
ldd "$work/by-pkg-config/consumer_c" | grep -F "$prefix/$libdir/libdorvane.so.0"

# dorvane as a subproject, from the source tree and from an archive of the files a clone has.
cmake -S tests/consumer -B "$work/by-subdirectory" -DDORVANE_CONSUMER_VIA=subdirectory -DDORVANE_SOURCE="$PWD"
archive="$work/dorvane-source.tar.gz"
if git rev-parse --is-inside-work-tree > /dev/null 2>&1; then
  git ls-files -z --cached --others --exclude-standard | tar -czf "$archive" --null -T - --transform 's,^,dorvane/,'
else
  tar -czf "$archive" --exclude=./build --exclude=./.git --transform 's,^\.,dorvane,' .
fi
cmake -S tests/consumer -B "$work/by-fetchcontent" -DDORVANE_CONSUMER_VIA=fetchcontent -DCMAKE_BUILD_TYPE=Debug \
  -DDORVANE_SOURCE="$archive" -DDORVANE_SOURCE_SHA256="$(sha256sum "$archive" | cut -d' ' -f1)"
for way in subdirectory fetchcontent; do
  cmake --build "$work/by-$way" -j"$DORVANE_JOBS"
  "$work/by-$way/consumer_c"
  "$work/by-$way/consumer_cpp"
  ldd "$work/by-$way/consumer_c" | grep -F "$work/by-$way/"
  cmake --install "$work/by-$way" --prefix "$work/installed-$way" > /dev/null
  installed=$(cd "$work/installed-$way" && find . -type f | sort | tr '\n' ' ')
  [ "$installed" = "./bin/consumer_c ./bin/consumer_cpp " ] || {
    echo "installing the parent ($way) installed more than its own programs: $installed" >&2
    exit 1
  }
done
grep -q '^CMAKE_BUILD_TYPE:STRING=$' "$work/by-subdirectory/CMakeCache.txt"
grep -q '^CMAKE_BUILD_TYPE:STRING=Debug$' "$work/by-fetchcontent/CMakeCache.txt"
echo "packaging: installed tree, find_package, pkg-config, add_subdirectory and FetchContent consumers OK"
