#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the whole test suite: every stage in scripts/test.d. Installs what the stages need when it
# is missing (as root; otherwise says what to install). Any failing stage fails the run.
# DORVANE_STAGES="native windows" runs only the stages whose names contain those words.
#
# The stages run in two lanes side by side, each lane in the order of the stages' numbers: much
# of a stage leaves a core idle (emulators, valgrind, the fuzzer, configuring, installing), and
# the other lane takes it. Stages that share a build tree or a folder share a lane: the first lane
# holds the stages of build/native and the Windows trees, the Python package's and the release
# (which reads the Windows trees' DLLs, and writes python/ as the package's build does); the
# second every other stage. Each stage's output goes to build/stages/<stage>.log and is printed
# whole when the stage ends, with its time. DORVANE_LANES=1 runs every stage in one lane, in order.
set -euo pipefail
cd "$(dirname "$0")/.."
export DORVANE_JOBS="${DORVANE_JOBS:-$(nproc)}"
# New build trees use Ninja (a tree keeps the generator it was made with).
. scripts/packages.sh
ensure_packages ninja-build
export CMAKE_GENERATOR="${CMAKE_GENERATOR:-Ninja}"
logs=build/stages
mkdir -p "$logs"
rm -f "$logs"/*.log "$logs"/*.result

# lane <stage>: 1 (build/native, the Windows trees, python/) or 2 (the others).
lane() {
  case "$1" in
    10-native|25-linux-i686|30-windows|35-windows64|65-valgrind|75-python-package|90-release) echo 1 ;;
    *) echo 2 ;;
  esac
}

first=() second=()
for stage in scripts/test.d/*.sh; do
  name=$(basename "$stage" .sh)
  if [ -n "${DORVANE_STAGES:-}" ]; then
    wanted=0
    for word in $DORVANE_STAGES; do [[ "$name" == *"$word"* ]] && wanted=1; done
    [ "$wanted" -eq 1 ] || continue
  fi
  if [ "${DORVANE_LANES:-2}" = 1 ]; then
    first+=("$name")
    continue
  fi
  case "$(lane "$name")" in
    1) first+=("$name") ;;
    *) second+=("$name") ;;
  esac
done

# run_stage <stage>: runs it with its output in its log; then prints the log and the verdict in
# one piece (the other lane waits for the lock), and keeps the verdict for the summary.
run_stage() {
  local name=$1 start status verdict
  start=$(date +%s)
  echo "--- stage $name started ($(date +%T))"
  status=0
  bash "scripts/test.d/$name.sh" > "$logs/$name.log" 2>&1 < /dev/null || status=$?
  if [ "$status" -eq 0 ]; then verdict=passed; else verdict=FAILED; fi
  verdict="$verdict ($(( $(date +%s) - start )) s)"
  echo "$verdict" > "$logs/$name.result"
  {
    flock 9
    echo "=== stage $name"
    cat "$logs/$name.log"
    echo "=== stage $name $verdict"
  } 9> "$logs/.print"
}

run_lane() {
  local name
  for name in "$@"; do run_stage "$name"; done
}

started=$(date +%s)
pids=()
trap '[ ${#pids[@]} -eq 0 ] || kill "${pids[@]}" 2> /dev/null || true' INT TERM
if [ ${#first[@]} -gt 0 ]; then run_lane "${first[@]}" & pids+=($!); fi
if [ ${#second[@]} -gt 0 ]; then run_lane "${second[@]}" & pids+=($!); fi
for pid in "${pids[@]}"; do wait "$pid" || true; done
pids=()

failed=()
passed=0
echo "=== stage times"
for name in $(printf '%s\n' "${first[@]}" "${second[@]}" | sort); do
  result=$(cat "$logs/$name.result" 2> /dev/null || echo "FAILED (did not finish)")
  echo "  $name: $result"
  case "$result" in passed*) passed=$((passed + 1)) ;; *) failed+=("$name") ;; esac
done
echo "=== all stages: $(( $(date +%s) - started )) s"
if [ ${#failed[@]} -ne 0 ]; then
  echo "failed stages: ${failed[*]}"
fi
echo "stages: $passed passed, ${#failed[@]} failed"
[ ${#failed[@]} -eq 0 ]
