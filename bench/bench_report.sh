#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Preview of the printed device list for 1,000, 100,000 and 1,000,000 generated rows, one process each so
# that each peak memory is its own. Usage: bench/bench_report.sh [build folder] [catalogue]
# With a catalogue (e.g. build/bench-data/CHIP-1M.BIN) the rows come from it through the row producer.
set -euo pipefail
build=${1:-build}
catalogue=()
[ $# -ge 2 ] && catalogue=(--catalogue "$2")
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
printf "%10s %8s %14s %13s %17s %15s %13s\n" rows pages "first page ms" "last page ms" "walk all rows ms" \
  "RSS before MB" "peak RSS MB"
for rows in 1000 100000 1000000; do
  "$build/bench_report" "$rows" "${catalogue[@]}" 2> >(grep -v -e propagateSizeHints -e XDG_RUNTIME_DIR >&2)
done
