#!/usr/bin/env bash
# Builds kro (and kro-pack, to put a changed game back together) and runs
# kro -a in a fresh copy of the demo game, a new folder
# kro-demo-XXXXXX in the temporary folder ($TMPDIR or /tmp), which stays
# for the reader to look at; its name is printed at the end.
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
targets="kro kro-pack"
$render && targets="kro kro-pack kro-render"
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
  printf 'The folder stays; rm -r %s removes it.\n' "$run"
  exit 0
fi
if $render; then
  "$top/build/kro" -a >/dev/null
  # Each command under a line of its own, so that the MIDI files' lines
  # and the WAV files' lines of the same sounds are told apart.
  for mode in "-p PICTURE images" "-v VIEW sheets" "-l LOGIC listings" "-s SOUND MIDI files" "-a SOUND WAV files"; do
    set -- $mode
    option=$1 type=$2
    shift 2
    printf '== kro-render %s %s/*: %s\n' "$option" "$type" "$*"
    "$top/build/kro-render" "$option" "$type"/*
  done
  printf '\nThe images, listings, MIDI and WAV files, in %s:\n' "$run"
  find . -name '*.png' -o -name '*.txt' -o -name '*.mid' -o -name '*.wav' | sort
  printf '\nThe folder stays; rm -r %s removes it.\n' "$run"
  exit 0
fi
status=0
"$top/build/kro" -a || status=$?
printf '\n\nkro -a ended with status %d in %s:\n' "$status" "$run"
find . -type f | sort
printf '\nThe folder stays; rm -r %s removes it.\n' "$run"
printf 'To play the demo in an interpreter (Debian: apt install scummvm):\n  /usr/games/scummvm --path=%s --auto-detect\n' "$run"
exit "$status"
