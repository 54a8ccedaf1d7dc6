#!/usr/bin/env bash
# Remakes docs/demo-picture.png: kro extracts the demo game's first picture
# and kro-render draws its visual screen.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
(cd "$top" && cmake --preset default >/dev/null && cmake --build --preset default -j "$(nproc)" --target kro kro-render >/dev/null)
run=$(mktemp -d "${TMPDIR:-/tmp}/kro-demo-image-XXXXXX")
trap 'rm -rf "$run"' EXIT
cp -r "$top/examples/demo/." "$run"
cd "$run"
"$top/build/kro" -p 0
"$top/build/kro-render" -p PICTURE.0
cp PICTURE.0.vis.png "$top/docs/demo-picture.png"
