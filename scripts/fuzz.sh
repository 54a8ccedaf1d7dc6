#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build side by side for a bounded time:
#   bash scripts/fuzz.sh BUILD_DIR SECONDS
# Each target starts from its seeds and the committed corpus and grows a
# working corpus in BUILD_DIR/corpus/<target>; a finding is written to
# BUILD_DIR/findings/<target>/ and fails the run. A hang longer than 20 s
# counts as a finding.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
seconds=$2
# The targets, as CMake lists them (one list for the build, the replays and
# this script): each must have been built.
targets=$(cat "$build/fuzz-targets.txt")
for target in $targets; do
  if [ ! -x "$build/$target" ]; then
    echo "fuzz target $target is not built in $build" >&2
    exit 1
  fi
done
echo "fuzzing $(echo $targets | wc -w) targets: $targets"

pids=()
for target in $targets; do
  mkdir -p "$build/corpus/$target" "$build/findings/$target"
  inputs=("$build/corpus/$target" "$build/fuzz-seeds/$target")
  [ -d "$top/fuzz/corpus/$target" ] && inputs+=("$top/fuzz/corpus/$target")
  (
    cd "$build/findings/$target" &&
    "$build/$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$build/findings/$target/" \
      "${inputs[@]}" >"$build/findings/$target.log" 2>&1
  ) &
  pids+=($!)
done

# A line every 15 s while the targets run, so that a long run shows it is alive.
(
  waited=0
  while [ "$waited" -lt "$seconds" ]; do
    sleep 15
    waited=$((waited + 15))
    [ "$waited" -lt "$seconds" ] && echo "fuzzing: ${waited} s of ${seconds} s"
  done
) &
ticker=$!

passed=0
failed=0
set -- $targets
for pid in "${pids[@]}"; do
  target=$1
  shift
  if wait "$pid"; then
    passed=$((passed + 1))
    runs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$build/findings/$target.log" | grep -o '[0-9]*$')
    cov=$(grep -o 'cov: [0-9]* ft: [0-9]*' "$build/findings/$target.log" | tail -n 1)
    echo "$target: no finding in ${runs:-?} runs ($cov)"
  else
    failed=$((failed + 1))
    echo "$target: FINDING, see $build/findings/$target.log"
    tail -n 40 "$build/findings/$target.log"
  fi
done
kill "$ticker" 2>/dev/null
wait "$ticker" 2>/dev/null
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
