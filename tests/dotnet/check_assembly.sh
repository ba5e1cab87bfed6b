#!/bin/sh
# SPDX-License-Identifier: MIT
# check_assembly.sh DLL: the binding's assembly as the NuGet package ships it references exactly
# one assembly, mscorlib, and names no type that the .NET Framework keeps in System.Memory
# (Span<T>, ReadOnlySpan<T>, MemoryMarshal): in mscorlib those exist under Mono only. Read with
# ikdasm (mono-devel). Used by stages 80-dotnet and 90-release.
set -eu
listing=$(ikdasm "$1")
references=$(printf '%s\n' "$listing" | sed -n 's/^\.assembly extern \(.*\)$/\1/p' | tr -d '\r' | sort | tr '\n' ' ')
if [ "$references" != "mscorlib " ]; then
  echo "FAILED: $1 references: $references(expected mscorlib alone)" >&2
  exit 1
fi
if printf '%s\n' "$listing" | grep -E 'System\.(ReadOnly)?Span`1|MemoryMarshal|System\.Memory' >&2; then
  echo "FAILED: $1 names the types above, which the .NET Framework has in System.Memory only" >&2
  exit 1
fi
echo "$1: references mscorlib alone, names no Span<T>, ReadOnlySpan<T> or MemoryMarshal"
