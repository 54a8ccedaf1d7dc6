#!/usr/bin/env bash
# Builds kro and kro-render, extracts the demo game in a fresh copy with
# kro -a, and renders every picture and view it wrote as PNG.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
(cd "$top" && cmake --preset default >/dev/null && cmake --build --preset default -j "$(nproc)" --target kro kro-render >/dev/null)
run=$(mktemp -d "${TMPDIR:-/tmp}/kro-render-demo-XXXXXX")
cp -r "$top/examples/demo/." "$run"
cd "$run"
"$top/build/kro" -a >/dev/null
"$top/build/kro-render" -p PICTURE/*
"$top/build/kro-render" -v VIEW/*
printf '\nThe images, in %s:\n' "$run"
find . -name '*.png' | sort
