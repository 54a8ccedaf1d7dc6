#!/usr/bin/env bash
# The benchmark: builds an optimised kro and its benchmarks, then prints kro -a
# against cp -r of its output, peak memory, scaling and the decoder figures.
#   BENCH_ROUNDS  rounds per figure (default 21)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
cmake --preset bench >/dev/null
cmake --build --preset bench -j "$(nproc)" --target kro kro-render kro-pack kro_bench kro_game_bench kro_peak_rss >/dev/null
"$top/build-bench/kro_game_bench" "$top/build-bench/kro" "$top/build-bench/kro_bench" "$top/examples/demo"
