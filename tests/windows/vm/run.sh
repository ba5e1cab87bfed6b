#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a command inside the test virtual machine, where wine runs 32-bit Windows programs even
# when this machine's kernel cannot execute 32-bit programs.
#
#   tests/windows/vm/run.sh [--copy PATH]... [--seconds N] -- COMMAND...
#
# The command runs with sh in a copy of the project (sources without build/, and each PATH under
# the project, e.g. a build tree) made in the machine's memory at the same absolute path, with
# a wine prefix ready (WINEPREFIX, WINEARCH=win32) and one wine server kept up for the whole
# command. Its output streams here; its exit status is this script's. The image is made first
# when its folder does not hold a current one (as root). The folder: DORVANE_VM_DIR, else, as
# root, /var/cache/dorvane/winevm (the machine's, like its packages: an image is kept only while
# the recipe that made it is unchanged, and every run boots a snapshot of it), else build/winevm.
set -euo pipefail
project=$(cd "$(dirname "$0")/../../.." && pwd)
if [ -n "${DORVANE_VM_DIR:-}" ]; then
  vm=$DORVANE_VM_DIR
elif [ "$(id -u)" -eq 0 ]; then
  vm=/var/cache/dorvane/winevm
else
  vm=$project/build/winevm
fi
copy=()
seconds=1800
while [ $# -gt 0 ]; do
  case "$1" in
    --copy) copy+=("$2"); shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --) shift; break ;;
    *) echo "run.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
[ $# -gt 0 ] || { echo "run.sh: no command given" >&2; exit 2; }

"$project/tests/windows/vm/image.sh" "$vm"

share=$(mktemp -d "$vm/job.XXXXXX")
trap 'rm -rf "$share"' EXIT
{
  printf 'DORVANE_VM_PROJECT=%q\n' "$project"
  printf 'DORVANE_VM_COPY=%q\n' "${copy[*]}"
} > "$share/job.env"
# The command for the machine's sh: each word single-quoted.
{
  for word in "$@"; do
    printf "'%s' " "${word//\'/\'\\\'\'}"
  done
  echo
} > "$share/job.sh"
"$project/tests/windows/vm/boot.sh" "$vm" run "$share" "$seconds" "$project"
