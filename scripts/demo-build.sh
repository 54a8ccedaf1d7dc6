#!/usr/bin/env bash
# Builds the demo game from its sources, as a person modding a game would:
# make_demo draws the pictures, views and sounds and writes OBJECT.NEW (from
# gamewriter/demo_game.cpp), the logics' listings and WORDS.TXT come from
# examples/demo-src, kro-render -c assembles the listings and kro-pack packs
# it all into the game.
#   bash scripts/demo-build.sh               into examples/demo (its files replaced)
#   bash scripts/demo-build.sh OUT           into the folder OUT, which must exist
#   bash scripts/demo-build.sh --check       fails when examples/demo is not exactly
#                                            what the sources give
#   --bin DIR (first)  the built make_demo, kro-render and kro-pack in DIR,
#                      instead of building them with the default preset
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bin=
if [ "${1:-}" = "--bin" ]; then
  bin=$(cd "$2" && pwd)
  shift 2
fi
if [ -z "$bin" ]; then
  bash "$top/scripts/deps.sh" render
  (cd "$top" && cmake --preset default --log-level=WARNING >/dev/null &&
    cmake --build --preset default --target make_demo kro-render kro-pack >/dev/null)
  bin=$top/build
fi
check=false
out=$top/examples/demo
if [ "${1:-}" = "--check" ]; then
  check=true
elif [ -n "${1:-}" ]; then
  out=$(cd "$1" && pwd)
fi

stage=$(mktemp -d "${TMPDIR:-/tmp}/kro-demo-build-XXXXXX")
trap 'rm -rf "$stage"' EXIT
"$bin/make_demo" "$stage/layout" >/dev/null
cp -r "$top/examples/demo-src/." "$stage/layout"
"$bin/kro-render" -c "$stage/layout"/LOGIC/*.txt >/dev/null
if $check; then
  mkdir "$stage/game"
  "$bin/kro-pack" -s DEMO -o "$stage/game" "$stage/layout" >/dev/null
  if ! diff -r "$stage/game" "$top/examples/demo" >/dev/null; then
    echo "examples/demo is not what its sources give: bash scripts/demo-build.sh makes it again" >&2
    diff -r "$stage/game" "$top/examples/demo" >&2 || true
    exit 1
  fi
  echo "examples/demo is what its sources give"
  exit 0
fi
"$bin/kro-pack" -s DEMO -o "$out" "$stage/layout"
