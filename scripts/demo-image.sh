#!/usr/bin/env bash
# Remakes the README's images: kro extracts the demo game's first picture and
# its walking figure, and kro-render draws the picture's visual screen
# (docs/demo-picture.png) and the figure's sheet (docs/demo-view.png).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/deps.sh" render
(cd "$top" && cmake --preset default >/dev/null && cmake --build --preset default -j "$(nproc)" --target kro kro-render >/dev/null)
run=$(mktemp -d "${TMPDIR:-/tmp}/kro-demo-image-XXXXXX")
trap 'rm -rf "$run"' EXIT
cp -r "$top/examples/demo/." "$run"
cd "$run"
"$top/build/kro" -p 0
"$top/build/kro" -v 0
"$top/build/kro-render" -p PICTURE.0
"$top/build/kro-render" -v VIEW.0
cp PICTURE.0.vis.png "$top/docs/demo-picture.png"
cp VIEW.0.cels.png "$top/docs/demo-view.png"
