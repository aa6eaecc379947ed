#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Browser speed at a million devices, with anchors measured in the same run on the same rows:
# search keystrokes and the closest search for a chip marking against grep -F -c, column sorts against
# LC_ALL=C sort of that field of the export, the export against cp of the exported file, candidate builds;
# and chipbin list --status --search (and --closest) as a whole process against grep -c over the export.
# Usage: bench/browser.sh [build-folder]   (makes build/bench-data/CHIP-1M.BIN when absent)
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/common.sh
txt=$data/export-1M.txt
"$build/chipbin" list "$cat" --output "$txt" 2>/dev/null

# Words taken from the catalogue itself: a manufacturer word (the first word of the first manufacturer)
# and two part words cut from the middle part numbers.
mfr_word=$("$build/chipbin" list "$cat" --mfr-list | sed -n 1p | cut -d' ' -f1) # sed reads to the end: no broken pipe
part1=$(sed -n '500000p' "$txt" | cut -c20-37 | tr -d ' ' | cut -c3-5)
part2=$(sed -n '700000p' "$txt" | cut -c20-37 | tr -d ' ' | cut -c1-2)
none=QQZZQ
# Chip markings: the first words of two part numbers with ordering suffixes that no part number holds; the
# anchor of the closest search counts the lines holding the piece it finds.
csv_part() { "$build/chipbin" list "$cat" --format csv 2>/dev/null | sed -n "$1p" | cut -d, -f2 | cut -d' ' -f1; }
marking1=$(csv_part 500001)-15PU
marking2=$(csv_part 700001)-10JC
piece_of() { "$build/chipbin" list "$cat" --status --search "$1" --closest 2>&1 >/dev/null | sed -n 's/.* -> "\(.*\)"$/\1/p'; }
piece1=$(piece_of "$marking1")
piece2=$(piece_of "$marking2")

json=$data/bench-browser.json
CHIP_BENCH_MARKING=$marking1 CHIP_BENCH_MARKING2=$marking2 \
  CHIP_BENCH_CATALOGUE=$cat CHIP_BENCH_PART_WORD=$part1 CHIP_BENCH_PART_WORD2=$part2 CHIP_BENCH_MFR_WORD=$mfr_word \
  CHIP_BENCH_EXPORT=$data/bench-export.txt \
  "$build/bench_browser" --benchmark_repetitions=7 --benchmark_report_aggregates_only=true \
  --benchmark_format=json --benchmark_out="$json" >/dev/null 2>&1
ours() { # median real time in ms of one benchmark
  python3 - "$json" "$1" <<'PY'
import json, sys
d = json.load(open(sys.argv[1]))
for b in d["benchmarks"]:
    if b["run_name"] == sys.argv[2] and b.get("aggregate_name") == "median":
        t = b["real_time"]; u = b["time_unit"]
        print("%.2f" % (t / 1e6 if u == "ns" else t / 1e3 if u == "us" else t)); break
PY
}

row() { printf '| %-42s | %9s | %-38s | %9s | %6s | %-8s |\n' "$@"; }
echo "catalogue: $cat ($(stat -c %s "$cat") bytes), export $(stat -c %s "$txt") bytes; words: part '$part1', '$part2', manufacturer '$mfr_word'; markings '$marking1' -> '$piece1', '$marking2' -> '$piece2'"
row "operation" "ours ms" "anchor" "anchor ms" "ratio" "goal"
row "------------------------------------------" "---------" "--------------------------------------" "---------" "------" "--------"
for item in "part:$part1:grep -F -c $part1" "mfr:$mfr_word:grep -F -c $mfr_word" "and:$part1 $part2:grep -F -c $part1" \
            "or:$part1 $part2:grep -F -c $part2" "none:$none:grep -F -c $none"; do
  IFS=: read -r name words anchor <<<"$item"
  o=$(ours "search/$name"); a=$(ms 5 grep -F -c "${anchor##* }" "$txt")
  mode=$([ "$name" = or ] && echo " (Or)" || true)
  row "search '$words'$mode" "$o" "$anchor" "$a" "$(ratio "$o" "$a")" "<=10"
done
o=$(ours closest/marking); a=$(ms 5 grep -F -c "$piece1" "$txt")
row "closest '$marking1'" "$o" "grep -F -c $piece1" "$a" "$(ratio "$o" "$a")" "<=10"
o=$(ours closest/two); a=$(ms 5 grep -F -c -e "$piece1" -e "$piece2" "$txt")
row "closest '$marking1 $marking2' (Or)" "$o" "grep -F -c -e $piece1 -e $piece2" "$a" "$(ratio "$o" "$a")" "<=10"
o=$(ours closest/adapter); a=$(ms 5 grep -F -c "$piece1" "$txt")
row "closest '$marking1' (adapter box)" "$o" "grep -F -c $piece1" "$a" "$(ratio "$o" "$a")" "<=10"
cols=(manufacturer part package board converter adapter level type)
keys=("1.1,1.18" "1.20,1.37" "1.39,1.52" "1.54,1.69" "1.71,1.95" "1.97,1.106" "1.108,1.110" "1.108,1.110")
for c in 0 1 2 3 4 5 6 7; do
  o=$(ours "sort/$c"); a=$(ms 5 sort -t $'\001' -k "${keys[$c]}" -o /dev/null "$txt")
  row "sort ${cols[$c]}" "$o" "LC_ALL=C sort -k${keys[$c]} export" "$a" "$(ratio "$o" "$a")" "<=300"
done
o=$(ours "export/iterations:3"); a=$(ms 5 cp "$txt" "$data/copy.txt")
row "export all rows" "$o" "cp of the export" "$a" "$(ratio "$o" "$a")" "<=1000"
for t in 1 2 3; do
  n=(x adapter board package)
  row "BuildCandidates (${n[$t]} box)" "$(ours "candidates/$t")" "" "" "" "<=20"
done
o=$(ms 5 "$build/chipbin" list "$cat" --status --search "$part1"); a=$(ms 5 grep -c "$part1" "$txt")
row "process: chipbin list --status" "$o" "grep -c $part1 export" "$a" "$(ratio "$o" "$a")" "<=anchor"
o=$(ms 5 "$build/chipbin" list "$cat" --status --search "$marking1" --closest); a=$(ms 5 grep -c "$piece1" "$txt")
row "process: chipbin list --closest" "$o" "grep -c $piece1 export" "$a" "$(ratio "$o" "$a")" ""
echo "ratio = anchor / ours (above 1: ours is faster). Level and type have no field of their own in the export; their anchors sort the level field."
