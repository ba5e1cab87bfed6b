#!/bin/sh
# SPDX-License-Identifier: MIT
# Fails when an x86-64 build of the narrow kernels (DORVANE_NARROW_KERNELS) uses a register that
# 32-bit x86 lacks:
#   - a vector register 8-31 (xmm, ymm or zmm);
#   - r12-r15 at all (they are callee-saved: a fixed one that the code writes is never restored);
#   - r10 or r11 other than as GCC's pointer to the arguments of a function that realigns its
#     stack (set from rsp, pushed and popped, a base for loading an argument, rsp restored from
#     it), the role that ecx has on 32-bit x86.
# It also fails when the files hold no AVX-512 code at all, so that a build without the AVX-512
# kernels never passes for one with them.
# Usage: check_narrow_registers.sh FILE... (shared objects, static libraries or objects).
set -eu
[ $# -ge 1 ] || { echo "usage: $0 FILE..." >&2; exit 2; }
objdump=${OBJDUMP:-objdump}
high_vector='%[xyz]mm([89]|[12][0-9]|3[01])([^0-9]|$)'
callee_saved='%r1[2-5][dwb]?([^0-9]|$)'
scratch='%r1[01][dwb]?([^0-9]|$)'
off='-?(0x[0-9a-f]+)?'
# The argument pointer's instructions, as listed with objdump -d --no-show-raw-insn, one space
# between mnemonic and operands.
argument_pointer="^(lea $off\(%rsp\),%r1[01]|lea $off\(%r1[01]\),%rsp|push %r1[01]|pop %r1[01]|push $off\(%r1[01]\)"
argument_pointer="$argument_pointer|mov %r1[01],$off\(%rbp\)|mov $off\(%rbp\),%r1[01]"
argument_pointer="$argument_pointer|[a-z0-9]+ $off\(%r1[01]\),%([a-z]+|r[89][dwb]?|[xyz]mm[0-7]))\$"
status=0
for file in "$@"; do
  if [ ! -f "$file" ]; then
    echo "$file: no such file" >&2
    status=1
    continue
  fi
  listing=$("$objdump" -d --no-show-raw-insn "$file" | sed -E 's/^ *[0-9a-f]+:[[:space:]]+//; s/[[:space:]]+/ /g; s/ $//') ||
    { echo "$file: cannot disassemble with $objdump" >&2; status=1; continue; }
  wide=$(printf '%s\n' "$listing" | grep -c '%zmm' || true)
  if [ "$wide" -eq 0 ]; then
    echo "$file: no AVX-512 instructions: not a build with the AVX-512 kernels" >&2
    status=1
    continue
  fi
  found=$(printf '%s\n' "$listing" | grep -E "$high_vector|$callee_saved" || true)
  misused=$(printf '%s\n' "$listing" | grep -E "$scratch" | grep -Ev "$argument_pointer" || true)
  if [ -n "$found$misused" ]; then
    echo "$file: registers that 32-bit x86 lacks:" >&2
    printf '%s\n%s\n' "$found" "$misused" | grep -v '^$' | sort | uniq -c | sort -rn | head -20 >&2
    status=1
  else
    pointer=$(printf '%s\n' "$listing" | grep -cE "$scratch" || true)
    echo "$file: no vector register above 7, no r12-r15, r10/r11 only as the argument pointer" \
         "($pointer instructions); $wide AVX-512 instructions"
  fi
done
exit $status
