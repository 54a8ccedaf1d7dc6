#!/usr/bin/env bash
# Builds kro and runs the whole test suite: the tests under the normal build,
# the install and package checks, formatting and static analysis, every fuzz
# target for a bounded time, and the tests again with AddressSanitizer and
# UndefinedBehaviorSanitizer. Any failure or finding fails the run. Installs
# the Debian packages it needs first (scripts/deps.sh test).
#   KRO_FUZZ_SECONDS  seconds per fuzz target (default 60; 0 skips fuzzing)
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
fuzz_seconds=${KRO_FUZZ_SECONDS:-60}
started=$SECONDS
step="set-up"

elapsed() {
  local s=$((SECONDS - started))
  printf '%d min %02d s' $((s / 60)) $((s % 60))
}
finish() {
  local status=$?
  if [ "$status" -eq 0 ]; then
    echo "== test.sh: every step passed in $(elapsed)"
  else
    echo "== test.sh: FAILED in step '$step' (status $status) after $(elapsed)"
  fi
}
trap finish EXIT
heading() {
  step=$1
  echo
  echo "== [$(elapsed)] $1"
}

heading "packages"
bash scripts/deps.sh test

heading "build (warnings as errors)"
cmake --preset ci
cmake --build --preset ci -j "$jobs"

heading "unit and end-to-end tests"
ctest --preset ci -j "$jobs"

heading "kro and kro-pack alone: a build with no GoogleTest and no libpng"
echo "(left out on purpose: CMake's warning below that libpng is not found is expected)"
cmake -S . -B build-minimal -DKRO_WERROR=ON -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_PNG=ON
cmake --build build-minimal -j "$jobs"
test -x build-minimal/kro && test -x build-minimal/kro-pack && ! test -e build-minimal/kro_tests && ! test -e build-minimal/kro-render
echo "kro and kro-pack built, without tests and kro-render"

heading "install and packages"
bash scripts/package-check.sh build-ci

heading "formatting and static analysis"
bash scripts/lint.sh

if [ "$fuzz_seconds" -gt 0 ]; then
  heading "fuzz targets, ${fuzz_seconds} s each, side by side"
  cmake --preset fuzz
  cmake --build --preset fuzz -j "$jobs"
  bash scripts/fuzz.sh build-fuzz "$fuzz_seconds"
fi

heading "tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake --preset sanitize
cmake --build --preset sanitize -j "$jobs"
ctest --preset sanitize -j "$jobs"
echo "(the tests listed as skipped just above run in the normal build: under the sanitizers the fault shim"
echo " cannot refuse threads or replace operator new, which the sanitizers' runtime provides itself)"
