#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The .NET binding (bindings/dotnet/Dorvane.cs) with Debian's Mono, against the freshly built
# libdorvane.so, which DllImport("dorvane") finds through LD_LIBRARY_PATH:
#   - the assembly as the NuGet package has it: compiled against the .NET Framework 4.7.2
#     reference assemblies, mscorlib alone (-noconfig -sdk:4.7.2-api), without warnings; it
#     references mscorlib alone and no Span type (tests/dotnet/check_assembly.sh). With
#     DORVANE_SPAN the same compilation fails: those reference assemblies have no Span<T>;
#   - the test program (tests/dotnet) compiled against that assembly and the same reference
#     assemblies, then again with DORVANE_SPAN, the binding compiled in, span forms included;
#     each closes with "dotnet: N passed, N failed";
#   - the C# example that README.md shows (docs/guides/snippets/example.cs) against the assembly,
#     and its span form (example-span.cs) with DORVANE_SPAN: both print what README.md shows.
set -euo pipefail
. scripts/packages.sh
ensure_packages cmake g++ make mono-devel
cmake -S . -B build/clients -DCMAKE_BUILD_TYPE=Release -DDORVANE_BUILD_TESTS=OFF -DDORVANE_BUILD_EXAMPLES=ON > /dev/null
cmake --build build/clients -j"${DORVANE_JOBS:-2}" --target dorvane
out=build/dotnet
rm -rf "$out"
mkdir -p "$out"
net472=(-noconfig -sdk:4.7.2-api)
export LD_LIBRARY_PATH="$PWD/build/clients${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"

mcs "${net472[@]}" -unsafe -optimize+ -warn:4 -warnaserror -target:library -out:"$out/Dorvane.dll" bindings/dotnet/Dorvane.cs
sh tests/dotnet/check_assembly.sh "$out/Dorvane.dll"
if mcs "${net472[@]}" -unsafe -define:DORVANE_SPAN -target:library -out:"$out/WithSpan.dll" bindings/dotnet/Dorvane.cs \
     > "$out/with-span.log" 2>&1 || ! grep -q "Span' could not be found" "$out/with-span.log"; then
  cat "$out/with-span.log"
  echo "FAILED: with DORVANE_SPAN the binding compiled against the 4.7.2 reference assemblies, or failed for another reason" >&2
  exit 1
fi
echo "dotnet: with DORVANE_SPAN the 4.7.2 reference assemblies lack Span<T>, as expected"

mcs "${net472[@]}" -unsafe -warn:4 -warnaserror -r:"$out/Dorvane.dll" -out:"$out/DorvaneTests.exe" tests/dotnet/DorvaneTests.cs
mono "$out/DorvaneTests.exe"
mkdir -p "$out/span"
mcs -unsafe -warn:4 -warnaserror -define:DORVANE_SPAN -out:"$out/span/DorvaneTests.exe" bindings/dotnet/Dorvane.cs tests/dotnet/DorvaneTests.cs
mono "$out/span/DorvaneTests.exe"

mcs "${net472[@]}" -warn:4 -warnaserror -r:"$out/Dorvane.dll" -out:"$out/Example.exe" docs/guides/snippets/example.cs
mono "$out/Example.exe" > "$out/example.out"
diff -u docs/guides/snippets/example-cs.out "$out/example.out"
mcs -unsafe -warn:4 -warnaserror -define:DORVANE_SPAN -out:"$out/span/Example.exe" bindings/dotnet/Dorvane.cs docs/guides/snippets/example-span.cs
mono "$out/span/Example.exe" > "$out/example-span.out"
diff -u docs/guides/snippets/example-cs.out "$out/example-span.out"
echo "dotnet: the README's example, with arrays against the assembly and with spans, prints what the README shows"
