#!/bin/sh
# SPDX-License-Identifier: MIT
# Fails when a built library contains a fused multiply-add instruction: every product must be
# rounded before its sum.
#   x86: FMA3, FMA4 and the AVX-512 four-iteration forms (vfmadd..., vfnmsub..., v4fmadd...)
#   ARM: fmadd, fmsub, fnmadd, fnmsub (scalar), fmla, fmls (vector, also by element) and the
#        SVE forms fmad, fmsb, fnmad, fnmsb, fnmla, fnmls
# Usage: check_no_fma.sh LIBRARY... (shared objects or Windows DLLs). The disassembler is chosen
# per file from its ELF machine: OBJDUMP (default objdump) for x86 files, AARCH64_OBJDUMP
# (default aarch64-linux-gnu-objdump) for 64-bit ARM ones.
set -eu
[ $# -ge 1 ] || { echo "usage: $0 LIBRARY..." >&2; exit 2; }
x86_fused='(\{[^}]*\}[[:space:]]*)?(vfn?m(add|sub)[a-z0-9]*|vfmaddsub[a-z0-9]*|vfmsubadd[a-z0-9]*|v4fn?madd[a-z0-9]*)'
arm_fused='(fn?madd|fn?msub|fml[as]l?2?|fnml[as]|fn?mad|fn?msb)'
status=0
for lib in "$@"; do
  if [ ! -f "$lib" ]; then
    echo "$lib: no such file" >&2
    status=1
    continue
  fi
  # e_machine of an ELF file (bytes 18-19, little-endian): 183 is AArch64.
  machine=""
  if [ "$(head -c 4 "$lib" | od -An -c | tr -d ' ')" = "177ELF" ]; then
    machine=$(od -An -tu1 -j18 -N2 "$lib" | awk '{ print $1 + 256 * $2 }')
  fi
  if [ "$machine" = "183" ]; then
    objdump=${AARCH64_OBJDUMP:-aarch64-linux-gnu-objdump}
    fused=$arm_fused
  else
    objdump=${OBJDUMP:-objdump}
    fused=$x86_fused
  fi
  listing=$("$objdump" -d --no-show-raw-insn "$lib") || { echo "$lib: cannot disassemble with $objdump" >&2; status=1; continue; }
  if ! printf '%s\n' "$listing" | grep -q 'file format'; then
    echo "$lib: no disassembly" >&2
    status=1
    continue
  fi
  found=$(printf '%s\n' "$listing" | grep -E "[[:space:]]$fused[[:space:]]" || true)
  if [ -n "$found" ]; then
    echo "$lib: fused multiply-add instructions found:" >&2
    printf '%s\n' "$found" | head -20 >&2
    status=1
  else
    echo "$lib: no fused multiply-add ($(printf '%s\n' "$listing" | grep -c '^ *[0-9a-f]*:') instructions, $objdump)"
  fi
done
exit $status
