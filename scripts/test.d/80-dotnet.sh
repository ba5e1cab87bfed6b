#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The .NET binding (bindings/dotnet/Dorvane.cs) with Debian's Mono: the binding compiled on its
# own as a library without warnings, then the test program (tests/dotnet) compiled with it and
# run against the freshly built libdorvane.so, which DllImport("dorvane") finds through
# LD_LIBRARY_PATH. The test program closes with "dotnet: N passed, N failed". Then the C# example
# that README.md shows (docs/guides/snippets/example.cs) must print what README.md shows.
set -euo pipefail
. scripts/packages.sh
ensure_packages cmake g++ make mono-devel
cmake -S . -B build/clients -DCMAKE_BUILD_TYPE=Release -DDORVANE_BUILD_TESTS=OFF -DDORVANE_BUILD_EXAMPLES=ON > /dev/null
cmake --build build/clients -j"${DORVANE_JOBS:-2}" --target dorvane
mkdir -p build/dotnet
mcs -unsafe -warn:4 -warnaserror -target:library -out:build/dotnet/Dorvane.dll bindings/dotnet/Dorvane.cs
mcs -unsafe -warn:4 -warnaserror -out:build/dotnet/DorvaneTests.exe bindings/dotnet/Dorvane.cs tests/dotnet/DorvaneTests.cs
LD_LIBRARY_PATH="$PWD/build/clients${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" mono build/dotnet/DorvaneTests.exe
mcs -unsafe -warn:4 -warnaserror -out:build/dotnet/Example.exe bindings/dotnet/Dorvane.cs docs/guides/snippets/example.cs
LD_LIBRARY_PATH="$PWD/build/clients${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" mono build/dotnet/Example.exe > build/dotnet/example.out
diff -u docs/guides/snippets/example-cs.out build/dotnet/example.out
echo "dotnet: the README's example prints what the README shows"
