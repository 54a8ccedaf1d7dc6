#!/usr/bin/env bash
# Builds kro and runs the whole test suite: the tests under the normal build,
# every fuzz target for a bounded time, and the tests again with
# AddressSanitizer and UndefinedBehaviorSanitizer. Any failure or finding
# fails the run.
#   KRO_FUZZ_SECONDS  seconds per fuzz target (default 60; 0 skips fuzzing)
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
fuzz_seconds=${KRO_FUZZ_SECONDS:-60}

echo "== tests, normal build"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKRO_WERROR=ON
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

if [ "$fuzz_seconds" -gt 0 ]; then
  echo "== fuzz targets, ${fuzz_seconds}s each"
  CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKRO_WERROR=ON -DKRO_FUZZ=ON -DKRO_TESTS=OFF
  cmake --build build-fuzz -j "$jobs"
  bash scripts/fuzz.sh build-fuzz "$fuzz_seconds"
fi

echo "== tests, sanitizer build"
CXX=clang++ cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKRO_WERROR=ON -DKRO_SANITIZE=ON
cmake --build build-asan -j "$jobs"
ctest --test-dir build-asan --output-on-failure -j "$jobs"
