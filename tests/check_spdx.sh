#!/bin/sh
# SPDX-License-Identifier: MIT
# check_spdx.sh ROOT: every source file of the repository (C, C++, C#, resource, CMake, shell,
# Python, TOML, templates) names its licence in its first line, or in its second after a "#!"
# line: "SPDX-License-Identifier: MIT".
set -eu
root="$1"
cd "$root"
if [ -d .git ] || [ -f .git ]; then
  files=$(git ls-files)
else
  files=$(find . -type f ! -path './build/*' | sed 's|^\./||')
fi
missing=0
checked=0
for f in $files; do
  case "$f" in
    fuzz/corpus/*|*.out|*.md|*.txt|*.json|*.png|*.gitignore) [ "${f##*/}" = CMakeLists.txt ] || continue ;;
  esac
  case "${f##*/}" in
    *.c|*.cpp|*.h|*.hpp|*.cs|*.rc|*.cmake|*.py|*.sh|*.toml|*.in|*.map|CMakeLists.txt) ;;
    *) case "$f" in scripts/*|.ci/run) ;; *) continue ;; esac ;;
  esac
  checked=$((checked + 1))
  first= second=
  { IFS= read -r first || true; IFS= read -r second || true; } < "$f"
  line=$first
  case "$first" in '#!'*) line=$second ;; esac
  case "$line" in
    *"SPDX-License-Identifier: MIT"*) ;;
    *) echo "no SPDX identifier at the top of $f"; missing=$((missing + 1)) ;;
  esac
done
echo "spdx: $checked source files, $missing without the identifier"
[ "$missing" -eq 0 ] && [ "$checked" -gt 50 ]
