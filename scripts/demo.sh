#!/usr/bin/env bash
# Builds kro and runs kro -a in a fresh copy of the demo game.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build" -j "$(nproc)" --target kro >/dev/null
run=$(mktemp -d "${TMPDIR:-/tmp}/kro-demo-XXXXXX")
cp -r "$top/examples/demo/." "$run"
cd "$run"
status=0
"$top/build/kro" -a || status=$?
printf '\n\nkro -a ended with status %d in %s:\n' "$status" "$run"
find . -type f | sort
exit "$status"
