#!/bin/sh
# SPDX-License-Identifier: MIT
# check_docs.sh ROOT: README.md and every Markdown file under docs/ name only what exists.
#
#   - a Markdown link to a relative path ([text](path), ![image](path), [label]: path) must reach a
#     file or folder, relative to the Markdown file's folder, and an #anchor after a Markdown file
#     (or alone, in the same file) must be one of its headings;
#   - a repository path in prose, in a `code span` or in a fenced block (a word that starts with
#     src/ include/ scripts/ tests/ cmake/ docs/ bench/ bindings/ python/ examples/ fuzz/ .ci/,
#     optionally after ./) must be a file or folder of the repository;
#   - a test stage named in a code span or fenced block (`10-native`, `30-windows.sh`) or after the
#     word "stage" must be a script scripts/test.d/<name>.sh, and every word of DORVANE_STAGES=...
#     must be part of a stage's name (scripts/test.sh runs the stages whose names contain it).
#
# Skipped: web links and pure #anchors, build outputs (build/, dist/, which are not repository
# paths, and built libraries and packages: *.so*, *.dll, *.lib, *.whl, ...), and patterns or placeholders (a name with *, <, {, $ or ...).
# Prints every missing name with the file that names it; fails if there is one, or if it found too
# few names to be reading the documents at all.
set -eu
set -f  # names with * are patterns, never expanded
root="${1:-.}"
cd "$root"
[ -f README.md ] && [ -d docs ] && [ -d scripts/test.d ] || { echo "docs: $root is not the repository root"; exit 2; }

stages=$(cd scripts/test.d && ls | sed -n 's/\.sh$//p')
documents=$( { echo README.md; find docs -name '*.md' -type f; } | LC_ALL=C sort)
missing=0
checked=0

# The text of one Markdown file, one line per input line, each prefixed "P " (prose) or "C "
# (inside a fenced block).
split_fences() {
  awk '/^[ \t]*(```|~~~)/ { fenced = !fenced; next } { print (fenced ? "C " : "P ") $0 }' "$1"
}

# Words of the given text: split at blanks, backticks, brackets, quotes, commas, semicolons, bars
# and '='; trailing sentence punctuation dropped.
words() {
  tr '`()[]"|,;=\t' '            ' | tr ' ' '\n' | sed -e 's/[.:!?]*$//' -e '/^$/d'
}

# The anchors of a Markdown file's headings, as the usual renderers make them: lower case, every
# character but letters, digits, blanks, '-' and '_' dropped, blanks made '-'.
anchors() {
  split_fences "$1" | sed -n 's/^P #\{1,6\}[[:space:]]\{1,\}//p' | LC_ALL=C tr 'A-Z' 'a-z' |
    LC_ALL=C sed -e 's/[^a-z0-9 _-]//g' -e 's/ /-/g'
}

report() {  # document, what, name
  echo "MISSING in $1: $2 $3"
  missing=$((missing + 1))
}

is_pattern() {
  case "$1" in *'*'*|*'<'*|*'>'*|*'{'*|*'}'*|*'$'*|*'...'*) return 0 ;; esac
  return 1
}

check_stage() {  # document, name (with or without .sh)
  checked=$((checked + 1))
  stage=${2%.sh}
  [ -f "scripts/test.d/$stage.sh" ] || report "$1" "test stage" "$stage (no scripts/test.d/$stage.sh)"
}

for doc in $documents; do
  dir=$(dirname "$doc")
  text=$(split_fences "$doc")

  # Markdown links and reference definitions, in prose.
  links=$(printf '%s\n' "$text" | sed -n 's/^P //p' |
    { grep -oE '\]\([^)[:space:]]+([[:space:]]+"[^"]*")?\)|^\[[^]]+\]:[[:space:]]*[^[:space:]]+' || true; } |
    sed -E -e 's/^\]\(//' -e 's/\)$//' -e 's/^\[[^]]+\]:[[:space:]]*//' -e 's/[[:space:]].*//')
  for link in $links; do
    case "$link" in
      http://*|https://*|mailto:*|ftp://*|'#'*) continue ;;
    esac
    target=${link%%#*}
    target=${target%%\?*}
    [ -n "$target" ] || continue
    is_pattern "$target" && continue
    checked=$((checked + 1))
    case "$target" in
      /*) path=".$target" ;;
      *) path="$dir/$target" ;;
    esac
    if [ ! -e "$path" ]; then
      report "$doc" "link" "$link"
      continue
    fi
    case "$link" in
      *.md#*) anchor=${link#*#}
              checked=$((checked + 1))
              anchors "$path" | grep -qxF "$anchor" || report "$doc" "heading" "$link" ;;
    esac
  done
  # Links to a heading of the same file.
  for anchor in $(printf '%s\n' "$links" | sed -n 's/^#//p'); do
    checked=$((checked + 1))
    anchors "$doc" | grep -qxF "$anchor" || report "$doc" "heading" "#$anchor"
  done

  # Repository paths: every word of the text, prose and code alike.
  for word in $(printf '%s\n' "$text" | sed 's/^[PC] //' | words | LC_ALL=C sort -u); do
    path=${word#./}
    case "$path" in
      src/*|include/*|scripts/*|tests/*|cmake/*|docs/*|bench/*|bindings/*|python/*|examples/*|fuzz/*|.ci/*) ;;
      *) continue ;;
    esac
    path=${path%%#*}
    is_pattern "$path" && continue
    case "$path" in  # a library, program or package that a build puts there
      *.so|*.so.*|*.dll|*.dll.a|*.lib|*.exe|*.whl|*.nupkg|*.o) continue ;;
    esac
    checked=$((checked + 1))
    [ -e "$path" ] || report "$doc" "path" "$word"
  done

  # Test stages: code spans and fenced blocks, and "stage NN-name" in prose.
  code=$( { printf '%s\n' "$text" | sed -n 's/^C //p'
            printf '%s\n' "$text" | sed -n 's/^P //p' | { grep -oE '`[^`]+`' || true; }
            printf '%s\n' "$text" | sed -n 's/^P //p' | { grep -oiE 'stages? [0-9][0-9]-[a-z0-9-]+' || true; } |
              sed -E 's/^[A-Za-z]+ //'; } | words | LC_ALL=C sort -u)
  for word in $code; do
    case "$word" in
      [0-9][0-9]-[a-z]*) ;;
      *) continue ;;
    esac
    case "$word" in
      *[!a-z0-9.-]*|*-bit|*-byte|*-way) continue ;;
    esac
    check_stage "$doc" "$word"
  done

  # Words of DORVANE_STAGES=word or DORVANE_STAGES="word word".
  selections=$(printf '%s\n' "$text" | sed 's/^[PC] //' |
    { grep -oE 'DORVANE_STAGES=("[^"]*"|[A-Za-z0-9_-]+)' || true; } | sed -e 's/^DORVANE_STAGES=//' -e 's/"//g')
  for word in $selections; do
    checked=$((checked + 1))
    found=0
    for stage in $stages; do
      case "$stage" in *"$word"*) found=1 ;; esac
    done
    [ "$found" -eq 1 ] || report "$doc" "DORVANE_STAGES word" "$word (part of no stage's name)"
  done
done

echo "docs: $(echo "$documents" | wc -l | tr -d ' ') documents, $checked names checked, $missing missing"
[ "$missing" -eq 0 ] && [ "$checked" -gt 100 ]
