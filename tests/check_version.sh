#!/bin/sh
# SPDX-License-Identifier: MIT
# The version in every place a user reads it is the one of include/dorvane.h:
#   check_version.sh SOURCE_DIR                  the header's macros agree with one another and
#                                                CHANGELOG.md has a section for the version
#   check_version.sh SOURCE_DIR PREFIX LIBDIR    also an installed tree: the .so file name and
#                                                SONAME, the CMake package version, pkg-config
set -eu
source_dir="$1"
header="$source_dir/include/dorvane.h"
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

macro() { sed -n "s/^#define DORVANE_VERSION_$1 \\{1,\\}\\(.*\\)\$/\\1/p" "$header"; }
major=$(macro MAJOR); minor=$(macro MINOR); patch=$(macro PATCH)
string=$(macro STRING | tr -d '"')
version="$major.$minor.$patch"
echo "dorvane.h: $major $minor $patch, \"$string\""
case "$major$minor$patch" in *[!0-9]*|'') fail "the version numbers are not plain numbers" ;; esac
[ "$string" = "$version" ] || fail "DORVANE_VERSION_STRING \"$string\" is not $version"
grep -q '^#define DORVANE_VERSION (DORVANE_VERSION_MAJOR \* 10000 + DORVANE_VERSION_MINOR \* 100 + DORVANE_VERSION_PATCH)$' "$header" ||
  fail "DORVANE_VERSION is not major * 10000 + minor * 100 + patch"
grep -q "^## \[$version\] - [0-9]\{4\}-[0-9][0-9]-[0-9][0-9]\$" "$source_dir/CHANGELOG.md" ||
  fail "CHANGELOG.md has no section '## [$version] - date'"

if [ $# -ge 3 ]; then
  prefix="$2"
  libdir="$3"
  [ -f "$prefix/$libdir/libdorvane.so.$version" ] || fail "no $libdir/libdorvane.so.$version installed"
  soname=$(objdump -p "$prefix/$libdir/libdorvane.so.$version" 2>/dev/null | awk '$1 == "SONAME" { print $2 }')
  [ "$soname" = "libdorvane.so.$major" ] || fail "SONAME is '$soname', not libdorvane.so.$major"
  package=$(sed -n 's/^set(PACKAGE_VERSION "\(.*\)")$/\1/p' "$prefix/$libdir/cmake/dorvane/dorvaneConfigVersion.cmake")
  [ "$package" = "$version" ] || fail "the CMake package says '$package'"
  pc=$(PKG_CONFIG_PATH="$prefix/$libdir/pkgconfig" pkg-config --modversion dorvane)
  [ "$pc" = "$version" ] || fail "pkg-config says '$pc'"
  echo "installed: libdorvane.so.$version (SONAME $soname), CMake package $package, pkg-config $pc"
fi
[ "$failures" -eq 0 ] || exit 1
echo "version $version everywhere"
