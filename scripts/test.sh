#!/usr/bin/env bash
# Builds kro and runs the whole test suite: the tests under the normal build,
# the install and package checks, formatting and static analysis, every fuzz
# target for a bounded time, and the tests again with AddressSanitizer and
# UndefinedBehaviorSanitizer. Any failure or finding fails the run.
#   KRO_FUZZ_SECONDS  seconds per fuzz target (default 60; 0 skips fuzzing)
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
fuzz_seconds=${KRO_FUZZ_SECONDS:-60}

echo "== tests, normal build"
cmake --preset default
cmake --build --preset default -j "$jobs"
ctest --preset default -j "$jobs"

echo "== install and packages"
bash scripts/package-check.sh build

echo "== formatting and static analysis"
bash scripts/lint.sh

if [ "$fuzz_seconds" -gt 0 ]; then
  echo "== fuzz targets, ${fuzz_seconds}s each"
  cmake --preset fuzz
  cmake --build --preset fuzz -j "$jobs"
  bash scripts/fuzz.sh build-fuzz "$fuzz_seconds"
fi

echo "== tests, sanitizer build"
cmake --preset sanitize
cmake --build --preset sanitize -j "$jobs"
ctest --preset sanitize -j "$jobs"
