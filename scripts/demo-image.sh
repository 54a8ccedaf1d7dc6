#!/usr/bin/env bash
# Remakes the README's images: kro extracts the demo game's first room's
# picture, its player and its tune, kro-render draws the picture's visual
# screen (docs/demo-picture.png) and the player's sheet (docs/demo-view.png)
# and plays the tune into SOUND.0.wav, whose waveform is drawn whole as
# docs/demo-sound.png and its first 30 ms as docs/demo-sound-start.png. The
# gallery's browser test, in headless Chromium, takes the screenshot of the
# demo's gallery, docs/demo-gallery.png, and the interpreter test, in
# ScummVM, that of the demo's first room as it plays, docs/demo-play.png.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/deps.sh" test
(cd "$top" && cmake --preset default >/dev/null &&
  cmake --build --preset default -j "$(nproc)" --target kro kro-render kro-pack make_large_game >/dev/null)
/usr/bin/python3 "$top/tests/app/render/gallery_browser_test.py" "$top/build/kro" "$top/build/kro-render" \
  "$top/examples/demo" "$top/build/make_large_game" --screenshot "$top/docs/demo-gallery.png" | tail -n 2
/usr/bin/python3 "$top/tests/app/pack/interpreter_test.py" "$top/build/kro" "$top/build/kro-render" "$top/build/kro-pack" \
  "$top/examples/demo" --screenshot "$top/docs/demo-play.png" | tail -n 1
run=$(mktemp -d "${TMPDIR:-/tmp}/kro-demo-image-XXXXXX")
trap 'rm -rf "$run"' EXIT
cp -r "$top/examples/demo/." "$run"
cd "$run"
"$top/build/kro" -p 1
"$top/build/kro" -v 0
"$top/build/kro" -s 0
"$top/build/kro-render" -p PICTURE.1
"$top/build/kro-render" -v VIEW.0
"$top/build/kro-render" -a SOUND.0
cp PICTURE.1.vis.png "$top/docs/demo-picture.png"
cp VIEW.0.cels.png "$top/docs/demo-view.png"
python3 "$top/scripts/wav-picture.py" SOUND.0.wav "$top/docs/demo-sound.png" 640 120
python3 "$top/scripts/wav-picture.py" SOUND.0.wav "$top/docs/demo-sound-start.png" 640 120 0 0.03
