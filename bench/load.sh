#!/usr/bin/env bash
# Loading benchmark: builds, makes the 1,000,000-device catalogue in build/bench-data/ when it is absent,
# measures the peak memory of a process that loads it, then times the load against reading the same file
# and prints one table. Usage: bench/load.sh [build folder, default build]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
scripts/build.sh "$dir" >/dev/null
data="$dir/bench-data"
mkdir -p "$data"
if [ ! -f "$data/CHIP.BIN" ]; then
  "$dir/chipgen" --devices 1000000 --manufacturers 5000 --seed 1 --output "$data/CHIP.BIN"
fi
peak_kib=$("$dir/bench_load_peak" "$data/")
# Interleaved repetitions share out the noise of a busy machine between the anchor and the load.
"$dir/bench_load" "$data/" "$peak_kib" --benchmark_enable_random_interleaving=true
