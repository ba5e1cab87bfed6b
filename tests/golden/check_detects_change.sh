#!/bin/sh
# SPDX-License-Identifier: MIT
# check_detects_change.sh CORPUS_PROGRAM GOLDEN DIR
# The golden check must fail on a pinned digest that differs from the build's, and name the call:
# copies GOLDEN into DIR with the last digit of three digests changed (a small element-wise call,
# a blocked elimination with a companion, a packed product written over a), runs the check
# against the copy and expects exit status 1 and a report line for each changed call, no other.
set -eu
program="$1"
golden="$2"
dir="$3"
mkdir -p "$dir"
changed="$dir/golden.txt"
awk '
  /^#/ { print; next }
  $1 == "0005" || $1 == "1690" || $1 == "1768" {
    last = substr($2, 16, 1)
    $2 = substr($2, 1, 15) (last == "0" ? "1" : "0")
  }
  { print }
' "$golden" > "$changed"
set +e
output=$("$program" check "$changed")
status=$?
set -e
printf '%s\n' "$output" | grep '^golden: [0-9]* calls checked'
reported=$(printf '%s\n' "$output" | grep -c '^golden: call' || true)
if [ "$status" -ne 1 ]; then
  echo "the check exited with $status on a changed golden file, expected 1"
  exit 1
fi
for index in 0005 1690 1768; do
  name=$(sed -n "s/^$index [0-9a-f]* //p" "$golden")
  printf '%s\n' "$output" | grep -F "golden: call $index \"$name\" differs" > /dev/null ||
    { echo "call $index ($name) was not named"; exit 1; }
done
[ "$reported" -eq 3 ] || { echo "expected 3 calls reported, got $reported"; exit 1; }
echo "the check named the 3 changed calls and no other"
