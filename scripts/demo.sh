#!/usr/bin/env bash
# Builds kro and runs kro -a in a fresh copy of the demo game.
#   bash scripts/demo.sh            kro -a, then the files it wrote
#   bash scripts/demo.sh --render   kro -a, then kro-render on every picture,
#                                   view, logic and sound it wrote, then the
#                                   images, listings, MIDI and WAV files
#   bash scripts/demo.sh --gallery  kro -a, then kro-render -g: the address
#                                   of the game's page, index.html
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
render=false
gallery=false
[ "${1:-}" = "--render" ] && render=true
[ "${1:-}" = "--gallery" ] && render=true && gallery=true
targets=kro
$render && targets="kro kro-render"
# CMake and a compiler (and libpng for the images), installed when missing.
bash "$top/scripts/deps.sh" "$($render && echo render || echo demo)"
# The plain demo needs no libpng: CMake's warning that it is missing is not
# shown then.
log_level=$($render && echo WARNING || echo ERROR)
(cd "$top" && cmake --preset default --log-level="$log_level" >/dev/null &&
  cmake --build --preset default -j "$(nproc)" --target $targets >/dev/null)
run=$(mktemp -d "${TMPDIR:-/tmp}/kro-demo-XXXXXX")
cp -r "$top/examples/demo/." "$run"
cd "$run"
if $gallery; then
  "$top/build/kro" -a >/dev/null
  "$top/build/kro-render" -g .
  printf '\nThe gallery: file://%s/index.html\n' "$run"
  exit 0
fi
if $render; then
  "$top/build/kro" -a >/dev/null
  "$top/build/kro-render" -p PICTURE/*
  "$top/build/kro-render" -v VIEW/*
  "$top/build/kro-render" -l LOGIC/*
  "$top/build/kro-render" -s SOUND/*
  "$top/build/kro-render" -a SOUND/*
  printf '\nThe images, listings, MIDI and WAV files, in %s:\n' "$run"
  find . -name '*.png' -o -name '*.txt' -o -name '*.mid' -o -name '*.wav' | sort
  exit 0
fi
status=0
"$top/build/kro" -a || status=$?
printf '\n\nkro -a ended with status %d in %s:\n' "$status" "$run"
find . -type f | sort
exit "$status"
