#!/usr/bin/env bash
# The benchmark: builds an optimised kro and its benchmarks, then prints kro -a
# against cp -r of its output, peak memory, scaling and the decoder figures.
#   BENCH_ROUNDS  rounds per figure (default 7)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$top" -B "$top/build-bench" -DCMAKE_BUILD_TYPE=Release -DKRO_BENCHMARKS=ON -DKRO_TESTS=OFF >/dev/null
cmake --build "$top/build-bench" -j "$(nproc)" --target kro kro_bench kro_game_bench kro_peak_rss >/dev/null
"$top/build-bench/kro_game_bench" "$top/build-bench/kro" "$top/build-bench/kro_bench" "$top/examples/demo"
