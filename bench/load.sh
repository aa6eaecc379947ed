#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Loading benchmark: builds, makes the 1,000,000-device catalogue build/bench-data/CHIP-1M.BIN when it is
# absent (the same file bench/browser.sh uses), measures the peak memory of a process that loads it, then
# times the load against reading the same file and prints one table.
# Usage: bench/load.sh [build folder, default build]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
scripts/build.sh "$dir" >/dev/null
data="$dir/bench-data"
mkdir -p "$data/load"
[ -f "$data/CHIP-1M.BIN" ] ||
  "$dir/chipgen" --devices 1000000 --manufacturers 3000 --seed 1 --output "$data/CHIP-1M.BIN"
# The loader reads CHIP.BIN from a data folder.
ln -sf ../CHIP-1M.BIN "$data/load/CHIP.BIN"
peak_kib=$("$dir/bench_load_peak" "$data/load/")
# Interleaved repetitions share out the noise of a busy machine between the anchor and the load.
"$dir/bench_load" "$data/load/" "$peak_kib" --benchmark_enable_random_interleaving=true
