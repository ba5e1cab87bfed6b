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
# when build/winevm does not hold a current one (as root). DORVANE_VM_DIR names another folder.
set -euo pipefail
project=$(cd "$(dirname "$0")/../../.." && pwd)
vm=${DORVANE_VM_DIR:-$project/build/winevm}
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
