#!/usr/bin/env bash
# Installs what is missing, builds the benchmarks (Release, in build-bench/)
# and runs every benchmark program. Each figure is printed next to its
# baseline, measured in the same run, and their ratio (the label at the end
# of each row; the counters repeat them in columns).
#   scripts/bench.sh [benchmark options, e.g. --benchmark_filter=Load]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

build=build-bench
scripts/install-deps.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DURBANO_BUILD_BENCH=ON -DURBANO_BUILD_TESTS=OFF
cmake --build "$build" --parallel "$(nproc)"
export QT_QPA_PLATFORM=offscreen
for program in "$build"/bench/*; do
    [ -x "$program" ] && [ -f "$program" ] || continue
    echo "== $(basename "$program")"
    "$program" --benchmark_counters_tabular=true "$@"
done
