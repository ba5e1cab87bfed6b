#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds what a user downloads, into dist/ (docs/releasing.md says what each file holds):
#
#   dorvane-<version>-windows-x86.zip, -windows-x64.zip   the DLL, headers, import libraries for
#                                                         the Microsoft linker and mingw, CMake package
#   dorvane-<version>-linux-x86_64.tar.gz, -linux-aarch64.tar.gz
#                                                         the shared library, headers, CMake package,
#                                                         pkg-config file
#   dorvane-<version>.tar.gz                              the source (git archive)
#   dorvane-<version>-py3-none-<platform>.whl             Python wheels: win32, win_amd64, Linux x86-64,
#                                                         Linux aarch64
#   Dorvane.<version>.nupkg                               the .NET binding and the four native libraries
#   dorvane-<version>-build-info.txt                      the commit, compilers and Debian package versions
#   SHA256SUMS                                            over all of the above
#
# The version comes from include/dorvane.h alone. Every time stamp is the commit's
# (SOURCE_DATE_EPOCH): the same commit, built with the same Debian packages in any folder at any
# time, gives the same bytes. The library is built from the checkout, which must have no changes
# to tracked files (the source archive is the commit's).
#
# Environment: DORVANE_DIST (the output folder, default dist), DORVANE_RELEASE_BUILD (the build
# trees, default build/kit), DORVANE_JOBS (parallel jobs, default 2).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
. scripts/packages.sh
ensure_packages git cmake make g++ binutils python3 python3-setuptools python3-wheel \
  g++-mingw-w64-i686 binutils-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 \
  g++-aarch64-linux-gnu binutils-aarch64-linux-gnu mono-devel

jobs="${DORVANE_JOBS:-2}"
dist="${DORVANE_DIST:-dist}"
trees="${DORVANE_RELEASE_BUILD:-build/kit}"
python=/usr/bin/python3
kit() { "$python" "$root/scripts/release/kit.py" "$@"; }
step() { echo "--- release: $* ($(date -u +%H:%M:%S))"; }

export LC_ALL=C TZ=UTC
umask 022

# The version: dorvane.h's macros, and its string must agree with them.
header=include/dorvane.h
part() { sed -n "s/^#define DORVANE_VERSION_$1 \([0-9][0-9]*\)\$/\1/p" "$header"; }
version="$(part MAJOR).$(part MINOR).$(part PATCH)"
[[ "$version" =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || { echo "$header: no numeric DORVANE_VERSION_MAJOR/MINOR/PATCH" >&2; exit 1; }
grep -q "^#define DORVANE_VERSION_STRING \"$version\"\$" "$header" ||
  { echo "$header: DORVANE_VERSION_STRING is not \"$version\"" >&2; exit 1; }

git rev-parse --verify -q HEAD > /dev/null || { echo "release.sh: not a git checkout with a commit" >&2; exit 1; }
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  echo "release.sh: the checkout has changes that are not committed; a release is built from a commit:" >&2
  git status --short --untracked-files=no >&2
  exit 1
fi
commit=$(git rev-parse HEAD)
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct HEAD)
export SOURCE_DATE_EPOCH
step "dorvane $version from commit $commit (SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH) into $dist"

rm -rf "$dist"
mkdir -p "$dist" "$trees"
dist=$(cd "$dist" && pwd)
trees=$(cd "$trees" && pwd)

# One build tree per target: the library alone, Release, installed into <tree>/stage.
build() {  # name toolchain-file-or-empty
  local name=$1 toolchain=$2 tree="$trees/$1"
  local args=(-DCMAKE_BUILD_TYPE=Release -DDORVANE_BUILD_TESTS=OFF -DDORVANE_BUILD_EXAMPLES=OFF
              -DDORVANE_INSTALL=ON -DCMAKE_INSTALL_BINDIR=bin -DCMAKE_INSTALL_LIBDIR=lib
              -DCMAKE_INSTALL_INCLUDEDIR=include)
  [ -f "$tree/CMakeCache.txt" ] || [ -z "$toolchain" ] || args+=(-DCMAKE_TOOLCHAIN_FILE="$root/$toolchain")
  step "building $name"
  cmake -S "$root" -B "$tree" "${args[@]}" > "$trees/$name.configure.log"
  cmake --build "$tree" -j"$jobs" --target dorvane > "$trees/$name.build.log" ||
    { cat "$trees/$name.build.log" >&2; exit 1; }
  rm -rf "$tree/stage"
  cmake --install "$tree" --prefix "$tree/stage" > /dev/null
}
build windows-x86 cmake/mingw-i686.cmake
build windows-x64 cmake/mingw-x86_64.cmake
build linux-x86_64 ""
build linux-aarch64 cmake/aarch64-linux-gnu.cmake

folder() {  # name: a fresh folder dorvane-<version>-<name> to pack
  local out="$trees/pack/dorvane-$version-$1"
  rm -rf "$out"
  mkdir -p "$out"
  cp -R "$trees/$1/stage/." "$out/"
  cp LICENSE CHANGELOG.md "$out/"
  echo "$out"
}

# Windows: the installed tree, the .def of the DLL's exports, dorvane.lib made from it with
# dlltool, the README for Windows users and the licences of the runtime parts in the DLL.
windows() {  # name triple dlltool-machine runtime-package
  local name=$1 triple=$2 machine=$3 runtime=$4 out
  out=$(folder "$name")
  local dll="$out/bin/dorvane.dll"
  local exports
  exports=$("$triple-objdump" -p "$dll" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' |
            sed -n 's/^[[:space:]]*\[[[:space:]]*[0-9]*\] //p')
  [ "$exports" = "matrix" ] || { echo "$dll: exports '$exports', expected exactly matrix" >&2; exit 1; }
  printf 'LIBRARY "dorvane.dll"\nEXPORTS\n    matrix\n' > "$out/lib/dorvane.def"
  (cd "$out/lib" && "$triple-dlltool" --deterministic-libraries -m "$machine" -D dorvane.dll \
     -d dorvane.def -l dorvane.lib -t dorvane)
  if [ "$machine" = i386 ]; then
    # The Microsoft linker makes x86 programs /SAFESEH by default, and takes only objects that
    # say they are fit for it: the absolute symbol @feat.00 with bit 0 set, as its own compiler
    # writes. dlltool's objects have no exception handlers; they get that symbol.
    local members
    members=$(cd "$out/lib" && "$triple-ar" t dorvane.lib)
    rm -rf "$trees/implib-$name" && mkdir "$trees/implib-$name"
    (cd "$trees/implib-$name" && "$triple-ar" x "$out/lib/dorvane.lib" &&
       for member in $members; do "$triple-objcopy" --add-symbol '@feat.00=0x1,local' "$member"; done &&
       rm "$out/lib/dorvane.lib" && "$triple-ar" rcD "$out/lib/dorvane.lib" $members &&
       "$triple-ranlib" -D "$out/lib/dorvane.lib")
  fi
  cp scripts/release/windows-readme.md "$out/README.md"
  mkdir -p "$out/licenses"
  cp scripts/release/third-party.txt "$out/licenses/README.txt"
  cp /usr/share/doc/gcc-mingw-w64-base/copyright "$out/licenses/gcc-runtime.copyright"
  cp /usr/share/common-licenses/GPL-3 "$out/licenses/GPL-3"
  cp "/usr/share/doc/$runtime/copyright" "$out/licenses/mingw-w64-runtime.copyright"
  kit archive zip "$(basename "$out")" "$out" "$dist/dorvane-$version-$name.zip"
}
step "packing the Windows zips"
windows windows-x86 i686-w64-mingw32 i386 mingw-w64-i686-dev
windows windows-x64 x86_64-w64-mingw32 i386:x86-64 mingw-w64-x86-64-dev

step "packing the Linux tarballs"
for name in linux-x86_64 linux-aarch64; do
  out=$(folder "$name")
  grep -q '^prefix=${pcfiledir}/../..$' "$out/lib/pkgconfig/dorvane.pc" ||
    { echo "$out/lib/pkgconfig/dorvane.pc: the prefix is not \${pcfiledir}/../.." >&2; exit 1; }
  kit archive tar.gz "$(basename "$out")" "$out" "$dist/dorvane-$version-$name.tar.gz"
done

step "the source archive"
git archive --format=tar --prefix="dorvane-$version/" HEAD | gzip -9n > "$dist/dorvane-$version.tar.gz"

# Python wheels: the package's files, the metadata that setuptools writes from pyproject.toml,
# and the library bytes of the archives above (pip builds no library here).
step "the Python wheels"
meta="$trees/python-metadata"
rm -rf "$meta"
mkdir -p "$meta"
(cd python && PYTHONDONTWRITEBYTECODE=1 "$python" setup.py -q dist_info --output-dir "$meta" 2> "$trees/python-metadata.log") ||
  { cat "$trees/python-metadata.log" >&2; exit 1; }
metadata="$meta/dorvane-$version.dist-info"
# The package's files as the commit has them (no caches or leftovers of a local run).
rm -rf "$trees/python-package"
mkdir -p "$trees/python-package"
git archive HEAD python/dorvane | tar -x -C "$trees/python-package"
package="$trees/python-package/python/dorvane"
[ -f "$metadata/METADATA" ] || { echo "setup.py dist_info wrote no $metadata/METADATA" >&2; exit 1; }
so_file="libdorvane.so.$version"
so_name="libdorvane.so.$(part MAJOR)"
linux_tag=$(kit linux-tag "$trees/linux-x86_64/stage/lib/$so_file" x86_64)
echo "Linux x86-64 wheel: $linux_tag"
aarch64_tag=$(kit linux-tag "$trees/linux-aarch64/stage/lib/$so_file" aarch64)
echo "Linux aarch64 wheel: $aarch64_tag"
kit wheel "$dist" win32 "$trees/windows-x86/stage/bin/dorvane.dll" dorvane.dll "$metadata" "$package" LICENSE
kit wheel "$dist" win_amd64 "$trees/windows-x64/stage/bin/dorvane.dll" dorvane.dll "$metadata" "$package" LICENSE
kit wheel "$dist" "${linux_tag%% *}" "$trees/linux-x86_64/stage/lib/$so_file" "$so_name" "$metadata" "$package" LICENSE
kit wheel "$dist" "${aarch64_tag%% *}" "$trees/linux-aarch64/stage/lib/$so_file" "$so_name" "$metadata" "$package" LICENSE

# NuGet: the binding compiled with Mono's compiler against the .NET Framework 4.7.2 reference
# assemblies, mscorlib alone (-noconfig -sdk:4.7.2-api), without DORVANE_SPAN: the assembly
# references mscorlib only, which every .NET runtime has, and the package declares no dependency.
step "the NuGet package"
nuget="$trees/nuget"
rm -rf "$nuget"
mkdir -p "$nuget/lib/net472" "$nuget/runtimes/win-x86/native" "$nuget/runtimes/win-x64/native" \
         "$nuget/runtimes/linux-x64/native" "$nuget/runtimes/linux-arm64/native" "$nuget/_rels"
cat > "$trees/AssemblyInfo.cs" <<EOF
// Written by scripts/release.sh: the version of dorvane.h.
[assembly: System.Reflection.AssemblyVersion("$version.0")]
[assembly: System.Reflection.AssemblyFileVersion("$version.0")]
[assembly: System.Reflection.AssemblyInformationalVersion("$version")]
[assembly: System.Reflection.AssemblyProduct("dorvane")]
EOF
(cd "$trees" && mcs -noconfig -sdk:4.7.2-api -unsafe -optimize+ -warn:4 -warnaserror -target:library -out:nuget/lib/net472/Dorvane.dll \
   AssemblyInfo.cs "$root/bindings/dotnet/Dorvane.cs")
kit fix-assembly "$nuget/lib/net472/Dorvane.dll"
cp "$trees/windows-x86/stage/bin/dorvane.dll" "$nuget/runtimes/win-x86/native/"
cp "$trees/windows-x64/stage/bin/dorvane.dll" "$nuget/runtimes/win-x64/native/"
cp "$trees/linux-x86_64/stage/lib/$so_file" "$nuget/runtimes/linux-x64/native/libdorvane.so"
cp "$trees/linux-aarch64/stage/lib/$so_file" "$nuget/runtimes/linux-arm64/native/libdorvane.so"
cp LICENSE "$nuget/LICENSE.txt"
cat > "$nuget/Dorvane.nuspec" <<EOF
<?xml version="1.0" encoding="utf-8"?>
<package xmlns="http://schemas.microsoft.com/packaging/2013/05/nuspec.xsd">
  <metadata>
    <id>Dorvane</id>
    <version>$version</version>
    <title>dorvane</title>
    <authors>The dorvane developers</authors>
    <license type="file">LICENSE.txt</license>
    <requireLicenseAcceptance>false</requireLicenseAcceptance>
    <description>Dense double-precision matrix arithmetic, bit for bit: the same IEEE 754 results on every CPU. The C# binding of the dorvane library (array and pointer overloads, one exception per status; it references mscorlib only) with its native libraries for win-x86, win-x64, linux-x64 and linux-arm64.</description>
    <tags>matrix linear-algebra determinant inverse qr ieee754 native</tags>
    <dependencies>
      <group targetFramework=".NETFramework4.7.2" />
    </dependencies>
  </metadata>
</package>
EOF
cat > "$nuget/[Content_Types].xml" <<'EOF'
<?xml version="1.0" encoding="utf-8"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml" /><Default Extension="nuspec" ContentType="application/octet" /><Default Extension="dll" ContentType="application/octet" /><Default Extension="so" ContentType="application/octet" /><Default Extension="txt" ContentType="application/octet" /></Types>
EOF
cat > "$nuget/_rels/.rels" <<'EOF'
<?xml version="1.0" encoding="utf-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Type="http://schemas.microsoft.com/packaging/2010/07/manifest" Target="/Dorvane.nuspec" Id="R0000000000000001" /></Relationships>
EOF
kit archive zip "" "$nuget" "$dist/Dorvane.$version.nupkg"

step "build information and checksums"
{
  echo "dorvane $version"
  echo "commit $commit"
  echo "SOURCE_DATE_EPOCH $SOURCE_DATE_EPOCH"
  echo "Linux x86-64 wheel tag: $linux_tag"
  echo "Linux aarch64 wheel tag: $aarch64_tag"
  echo
  echo "Compilers:"
  for compiler in g++ i686-w64-mingw32-g++-posix x86_64-w64-mingw32-g++-posix aarch64-linux-gnu-g++ \
                  ld i686-w64-mingw32-ld x86_64-w64-mingw32-ld aarch64-linux-gnu-ld i686-w64-mingw32-dlltool \
                  x86_64-w64-mingw32-dlltool cmake mcs "$python" git gzip; do
    printf '  %s: %s\n' "$(basename "$compiler")" "$("$compiler" --version 2>&1 | head -n 1)"
  done
  echo
  echo "Debian packages:"
  dpkg-query -W -f='  ${Package} ${Version}\n' cmake g++ gcc libc6-dev binutils libstdc++-12-dev \
    g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix gcc-mingw-w64-base binutils-mingw-w64-i686 \
    binutils-mingw-w64-x86-64 mingw-w64-i686-dev mingw-w64-x86-64-dev mingw-w64-common \
    g++-aarch64-linux-gnu gcc-12-aarch64-linux-gnu binutils-aarch64-linux-gnu libc6-dev-arm64-cross \
    mono-devel python3 python3-setuptools python3-wheel git gzip 2> /dev/null | sort
  echo
  echo "The bytes of these files repeat with the same commit and the same packages; another"
  echo "compiler version may give other bytes (and the same results of every call)."
} > "$dist/dorvane-$version-build-info.txt"
(cd "$dist" && find . -maxdepth 1 -type f ! -name SHA256SUMS -printf '%f\n' | sort | xargs sha256sum > SHA256SUMS)
# Files edited while the build ran would be in some archives and not in others.
if [ -n "$(git status --porcelain --untracked-files=no)" ] || [ "$(git rev-parse HEAD)" != "$commit" ]; then
  echo "release.sh: the checkout changed while the release was built; build it again:" >&2
  git status --short --untracked-files=no >&2
  exit 1
fi

step "done"
(cd "$dist" && for file in *; do printf '  %9d  %s\n' "$(stat -c %s "$file")" "$file"; done)
