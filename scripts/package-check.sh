#!/usr/bin/env bash
# Checks the install and the packages of a configured and built tree:
#   bash scripts/package-check.sh BUILD_DIR
# cmake --install into a temporary prefix gives a working kro and a manual
# page; cpack gives a Debian package and a tarball, and the kro unpacked from
# each writes exactly what the built kro writes on a copy of the demo game.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/kro-package-XXXXXX")
trap 'rm -rf "$work"' EXIT

# kro -a on a fresh copy of the demo game, then kro-render on its pictures
# and views, then kro-pack of the layout into a folder of its own; their
# output and the files they wrote.
run_demo() {
  local bin=$1 name=$2
  mkdir -p "$work/$name"
  cp -r "$top/examples/demo/." "$work/$name/"
  (cd "$work/$name" && "$bin/kro" -a >"$work/$name.out" &&
    "$bin/kro-render" -p PICTURE/* >>"$work/$name.out" && "$bin/kro-render" -v VIEW/* >>"$work/$name.out" &&
    "$bin/kro-render" -l LOGIC/* >>"$work/$name.out" && "$bin/kro-render" -s SOUND/* >>"$work/$name.out" &&
    mkdir packed && "$bin/kro-pack" -s DEMO -o packed >>"$work/$name.out")
}

run_demo "$build" built

echo "== cmake --install"
cmake --install "$build" --prefix "$work/prefix" >/dev/null
test -x "$work/prefix/bin/kro"
test -x "$work/prefix/bin/kro-render"
test -x "$work/prefix/bin/kro-pack"
test -f "$work/prefix/share/doc/kro/copyright"
# The manual pages, gzipped, and what man shows of them.
for page in kro kro-render kro-pack; do
  gzip -t "$work/prefix/share/man/man1/$page.1.gz"
  gzip -dc "$work/prefix/share/man/man1/$page.1.gz" | cmp - "$top/docs/$page.1"
done
if command -v man >/dev/null; then
  MANWIDTH=80 man -l "$work/prefix/share/man/man1/kro.1.gz" | grep -q "KRO_TEXT_KEY"
  MANWIDTH=80 man -l "$work/prefix/share/man/man1/kro-render.1.gz" | grep -q "cels.png"
  MANWIDTH=80 man -l "$work/prefix/share/man/man1/kro-pack.1.gz" | grep -q "WORDS.TOK"
fi
run_demo "$work/prefix/bin" installed

echo "== cpack -G DEB, -G TGZ"
(cd "$build" && cpack -G DEB >/dev/null && cpack -G TGZ >/dev/null)
deb=$(ls "$build"/kro_*.deb)
tgz=$(ls "$build"/kro-*-"$(uname -m)".tar.gz)
echo "tarball: $(basename "$tgz")"
dpkg-deb -f "$deb" Package Version Architecture Maintainer Depends
# lintian, as Debian checks a package: no error and no warning.
if command -v lintian >/dev/null; then
  lintian --fail-on error,warning "$deb"
  echo "lintian: no error, no warning"
fi
# Every line of the description fits a terminal.
dpkg-deb -f "$deb" Description | awk 'length > 80 { print "description line too long: " $0; bad = 1 } END { exit bad }'
mkdir -p "$work/deb" "$work/tgz"
dpkg -x "$deb" "$work/deb"
tar -xzf "$tgz" -C "$work/tgz"
for tree in "$work/deb/usr" "$(dirname "$(dirname "$(ls "$work"/tgz/*/bin/kro)")")"; do
  test -f "$tree/share/man/man1/kro.1.gz"
  test -f "$tree/share/man/man1/kro-render.1.gz"
  test -f "$tree/share/man/man1/kro-pack.1.gz"
  cmp "$tree/share/doc/kro/copyright" "$top/docs/copyright"
done
run_demo "$work/deb/usr/bin" packaged
run_demo "$(dirname "$(ls "$work"/tgz/*/bin/kro)")" tarball

for name in installed packaged tarball; do
  cmp "$work/built.out" "$work/$name.out"
  diff -r "$work/built" "$work/$name"
  echo "$name kro, kro-render and kro-pack: the same output and files as the built ones"
done
