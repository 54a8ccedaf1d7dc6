#!/usr/bin/env bash
# Builds kro and runs kro -a in a fresh copy of the demo game.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
(cd "$top" && cmake --preset default >/dev/null && cmake --build --preset default -j "$(nproc)" --target kro kro-render >/dev/null)
run=$(mktemp -d "${TMPDIR:-/tmp}/kro-demo-XXXXXX")
cp -r "$top/examples/demo/." "$run"
cd "$run"
status=0
"$top/build/kro" -a || status=$?
printf '\n\nkro -a ended with status %d in %s:\n' "$status" "$run"
find . -type f | sort
exit "$status"
