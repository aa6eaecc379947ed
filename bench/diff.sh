#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# chipbin diff at a million devices, as a whole process, beside cmp of the same two files measured in the
# same run: the 1,000,000-device catalogue (chipgen seed 1) against a later version of it (chipgen
# --revision 1: about 1% of the devices dropped, 2% changed, 1% added) and against an identical copy
# (where cmp reads both files to their ends). Then the diff alone inside one process (bench_browser).
# Usage: bench/diff.sh [build-folder]   (makes the catalogues in build/bench-data when absent)
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/common.sh
old=$cat
new=$data/CHIP-1M-R1.BIN
copy=$data/CHIP-1M-copy.BIN
[ -f "$new" ] || "$build/chipgen" --devices 1000000 --manufacturers 3000 --seed 1 --revision 1 --output "$new"
cmp -s "$old" "$copy" 2>/dev/null || cp "$old" "$copy"

row() { printf '| %-48s | %9s | %-26s | %9s | %6s | %-6s |\n' "$@"; }

counts=$("$build/chipbin" diff "$old" "$new" | tail -n 1 || true) # exit 1: they differ
echo "catalogues: $old ($(stat -c %s "$old") bytes), $new ($(stat -c %s "$new") bytes): $counts"
row "operation" "ours ms" "anchor" "anchor ms" "ratio" "goal"
row "------------------------------------------------" "---------" "--------------------------" "---------" "------" "------"
o=$(ms 7 "$build/chipbin" diff "$old" "$new"); a=$(ms 7 cmp "$old" "$new")
row "process: chipbin diff OLD REVISION" "$o" "cmp OLD REVISION" "$a" "$(ratio "$o" "$a")" "<1000"
o=$(ms 7 "$build/chipbin" diff "$old" "$new" --format json); a=$(ms 7 cmp "$old" "$new")
row "process: chipbin diff OLD REVISION --format json" "$o" "cmp OLD REVISION" "$a" "$(ratio "$o" "$a")" "<1000"
o=$(ms 7 "$build/chipbin" diff "$old" "$copy"); a=$(ms 7 cmp "$old" "$copy")
row "process: chipbin diff OLD COPY" "$o" "cmp OLD COPY" "$a" "$(ratio "$o" "$a")" "<1000"

json=$data/bench-diff.json
CHIP_BENCH_CATALOGUE=$old CHIP_BENCH_CATALOGUE2=$new "$build/bench_browser" --benchmark_filter='^diff/' \
  --benchmark_repetitions=5 --benchmark_report_aggregates_only=true --benchmark_format=json \
  --benchmark_out="$json" >/dev/null 2>&1
for name in revision same; do
  o=$(python3 - "$json" "diff/$name" <<'PY'
import json, sys
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b["run_name"] == sys.argv[2] and b.get("aggregate_name") == "median":
        print("%.1f" % b["real_time"]); break
PY
)
  row "in process: DiffCatalogues ($name)" "$o" "" "" "" ""
done
echo "ratio = anchor / ours. cmp stops at the first differing byte of OLD and REVISION; of OLD and COPY it reads both whole."
