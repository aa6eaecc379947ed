#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Every speed goal in one table: goal, measure, ours, anchor, ratio (ours / anchor), limit, met. Whole
# processes are timed with bench_runs, each command and its anchor in turns, RUNS rounds (median wall time;
# the processor time, user + system, beside it); in-process figures are medians of Google Benchmark
# repetitions run in random interleaving, or of bench_window's keystrokes and clicks.
# Usage: bench/goals.sh [build folder] [catalogue]   (default: build and build/bench-data/CHIP-1M.BIN,
#        made when absent; any other catalogue, e.g. one the project never saw: chipgen --seed 7 ...)
#        RUNS=N (default 11) rounds of each whole-process pair.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/common.sh
[ -n "${2:-}" ] && cat=$2
export QT_QPA_PLATFORM=offscreen
runs=${RUNS:-11}
out=$data/goals-out.tmp
txt=$data/goals-export.txt
"$build/chipbin" list "$cat" --output "$txt"
cat_bytes=$(stat -c %s "$cat")
export_bytes=$(stat -c %s "$txt")

# pair LABEL -- OURS... -- ANCHOR...: "ours_wall ours_cpu anchor_wall anchor_cpu" of the two run in turns.
# The files the pairs before wrote reach the disk first: their writing back would take a core from this one.
pair() {
  sync
  "$build/bench_runs" "$runs" "$out" "$@" | awk '{printf "%s %s ", $1, $2} END {print ""}'
}
row() { printf '| %-4s | %-58s | %17s | %-44s | %9s | %6s | %-8s | %-4s |\n' "$@"; }
# verdict RATIO-OR-VALUE LIMIT: "yes" when the first is at most the second.
verdict() { awk -v a="$1" -v b="$2" 'BEGIN { print (a <= b ? "yes" : "no") }'; }
div() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }
cpu() { printf '%s (cpu %s)' "$1" "$2"; }

# Words from the catalogue itself: the first word of the first manufacturer; from a part number in the
# middle of the list its first digit, its first two digits in a row and its first five characters; and a
# word found nowhere.
mfr_word=$("$build/chipbin" list "$cat" --mfr-list | sed -n 1p | cut -d' ' -f1)
middle=$(( $(wc -l <"$txt") / 2 ))
part=$("$build/chipbin" list "$cat" --format csv | sed -n "${middle}p" | cut -d, -f2)
word1=$(grep -o '[0-9]' <<<"$part" | head -n1)
word2=$(grep -o '[0-9][0-9]' <<<"$part" | head -n1)
word5=${part:0:5}
none=QQZZQ

# --- 3: search as a whole process against grep -c -F -i ------------------------------------------------
# Measured before everything else and printed in its place: a process that takes much memory and gives it
# back (sort of the export, the benchmarks in process) leaves the next processes to touch memory the
# machine has to make anew, which the searches, whose own work is small, would feel most.
ratios=()
g3=()
for w in "$mfr_word" "$word1" "$word2" "$word5" "$none"; do
  read -r o oc a ac < <(pair -- "$build/chipbin" list "$cat" --status --search "$w" -- grep -c -F -i "$w" "$txt")
  r=$(div "$o" "$a"); ratios+=("$r")
  g3+=("$(row 3 "chipbin list --status --search '$w', ms" "$(cpu "$o" "$oc")" "grep -c -F -i '$w' export" "$a" "$r" "<=1.00" "$(verdict "$r" 1)")")
done
m=$(printf '%s\n' "${ratios[@]}" | sort -n | sed -n "$(( (${#ratios[@]} + 1) / 2 ))p")
g3+=("$(row 3 "  median ratio of the five words" "" "" "" "$m" "<=0.70" "$(verdict "$m" 0.7)")")

echo "catalogue $cat: $cat_bytes bytes, $("$build/chipbin" info "$cat" | sed -n 's/^Devices: //p') devices; export $export_bytes bytes"
echo "machine: $(nproc) cores, $(uptime | sed 's/.*load average/load average/')"
row goal measure ours anchor anchor ratio limit met
row ---- ---------------------------------------------------------- ----------------- -------------------------------------------- --------- ------ -------- ----

# --- 1: sorts in the core and header clicks ------------------------------------------------------------
bb_csv=$data/goals-browser.csv
CHIP_BENCH_CATALOGUE=$cat CHIP_BENCH_EXPORT=$data/goals-window-export.txt "$build/bench_browser" \
  --benchmark_filter='^(sort/[0-7]|radix-keys|export.*)$' --benchmark_repetitions=5 \
  --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
  --benchmark_format=csv >"$bb_csv" 2>/dev/null
median() { grep "^\"$1_median\"" "$bb_csv" | cut -d, -f3; }
radix=$(median radix-keys)
cols=(manufacturer part package board converter adapter level type)
for c in 0 1 2 3 4 5 6 7; do
  o=$(median "sort/$c"); o=$(printf '%.1f' "$o")
  row 1 "sort by ${cols[$c]} in the core (ranks made), ms" "$o" "radix sort of 1M random 8-byte keys" \
    "$(printf '%.1f' "$radix")" "$(div "$o" "$radix")" "<=60 ms" "$(verdict "$o" 60)"
done
win=$data/goals-window.txt
"$build/bench_window" --catalogue "$cat" >"$win" 2>/dev/null
# The first number of a bench_window line (the value; a goal may follow it).
value() { grep -F "$1" "$win" | head -n1 | awk '{for (i = 1; i < NF; ++i) if ($i ~ /^[0-9.]+$/ && $(i+1) ~ /^(ms|MB)$/) { print $i; exit }}'; }
clicks=$(grep '^header click' "$win" | awk '{for (i = 1; i <= NF; ++i) if ($(i+1) == "ms") { print $i; break }}' | sort -n | tail -n1)
made=$(grep -c '^header click.*(ranks made)' "$win" || true)
row 1 "slowest header click to repainted list, ms ($made made ranks)" "$clicks" "" "" "" "<=100 ms" "$(verdict "$clicks" 100)"

# --- 2: export and sorted export ------------------------------------------------------------------------
read -r o oc a ac < <(pair -- "$build/chipbin" list "$cat" --output "$data/goals-list.txt" -- cp "$txt" "$data/goals-copy.txt")
row 2 "chipbin list --output F (writes, flushes, renames), ms" "$(cpu "$o" "$oc")" "cp of the export" "$a" "$(div "$o" "$a")" "<=2.00" "$(verdict "$(div "$o" "$a")" 2)"
read -r s sc <<<"$(pair -- sh -c "cp '$txt' '$data/goals-copy.txt' && sync '$data/goals-copy.txt'")"
row 2 "  the same beside cp and sync of the copy, ms" "$o" "cp and sync of the export" "$s" "$(div "$o" "$s")" "" ""
# CSV and JSON cost what the text export costs: each beside the text export, in turns.
for item in "csv:1.20" "json:1.50"; do
  fmt=${item%%:*}; limit=${item#*:}
  read -r o oc a ac < <(pair -- "$build/chipbin" list "$cat" --format "$fmt" --output "$data/goals-list.$fmt" \
    -- "$build/chipbin" list "$cat" --output "$data/goals-list.txt")
  row 2 "chipbin list --format $fmt --output F ($(( $(stat -c %s "$data/goals-list.$fmt") / 1000000 )) MB), ms" \
    "$(cpu "$o" "$oc")" "chipbin list --output F (the text export)" "$a" "$(div "$o" "$a")" "<=$limit" \
    "$(verdict "$(div "$o" "$a")" "$limit")"
done
e=$(printf '%.1f' "$(median export/iterations:3)")
row 2 "window's export of every row (in process), ms" "$e" "cp of the export (above)" "$a" "$(div "$e" "$a")" "<=2.00" "$(verdict "$(div "$e" "$a")" 2)"
for item in "part:1.20,1.37" "package:1.39,1.52"; do
  col=${item%%:*}; key=${item#*:}
  read -r o oc a ac < <(pair -- "$build/chipbin" list "$cat" --sort "$col" --output "$data/goals-list.txt" \
    -- sort -t $'\001' -k "$key" -o "$data/goals-sorted.txt" "$txt")
  row 2 "chipbin list --sort $col --output F, ms" "$(cpu "$o" "$oc")" "LC_ALL=C sort -k$key of the export" "$a" "$(div "$o" "$a")" "<=0.50" "$(verdict "$(div "$o" "$a")" 0.5)"
  # Ours flushes its file before it takes the old one's place, so the next round frees blocks on the disk;
  # sort's output of the round before is still in memory when sort truncates it. The same with its output
  # flushed as well:
  read -r s sc <<<"$(pair -- sh -c "sort -t '$(printf '\001')' -k '$key' -o '$data/goals-sorted.txt' '$txt' && sync '$data/goals-sorted.txt'")"
  row 2 "  the same beside sort and sync of its output, ms" "$o" "LC_ALL=C sort -k$key, then sync of the output" "$s" "$(div "$o" "$s")" "" ""
done

# --- 3: (measured first, above) ----------------------------------------------------------------------
printf '%s\n' "${g3[@]}"

# --- 4: keystroke ---------------------------------------------------------------------------------------
k=$(value "keystroke to repainted list (max)"); km=$(value "keystroke to repainted list (median)")
row 4 "slowest keystroke to repainted list (median $km), ms" "$k" "one frame at 60 Hz" "16.7" "$(div "$k" 16.7)" "<=16 ms" "$(verdict "$k" 16)"

# --- 5: start to the first painted list, whole processes -----------------------------------------------
folder=$data/goals-folder
mkdir -p "$folder/bin"
ln -sf "$(realpath "$cat")" "$folder/bin/CHIP.BIN"
read -r o oc a ac < <(pair -- "$build/bench_first_paint" --window "$folder" -- "$build/bench_first_paint" --minimal)
row 5 "start to first painted list (whole process), ms" "$(cpu "$o" "$oc")" "minimal Qt Widgets program, empty QTableView" "$a" "$(div "$o" "$a")" "<=1.50" "$(verdict "$(div "$o" "$a")" 1.5)"

# --- 6: memory -------------------------------------------------------------------------------------------
p=$(value "memory peak (VmHWM)")
limit=$(awk -v b="$cat_bytes" 'BEGIN { printf "%.1f", b / 1048576 + 120 }')
row 6 "memory peak of the window (VmHWM), MiB" "$p" "catalogue size + 120 MiB" "$limit" "$(div "$p" "$limit")" "<=1.00" "$(verdict "$p" "$limit")"

# --- 7: load ---------------------------------------------------------------------------------------------
mkdir -p "$data/goals-load"
ln -sf "$(realpath "$cat")" "$data/goals-load/CHIP.BIN"
bl=$data/goals-load.txt
"$build/bench_load" "$data/goals-load/" --benchmark_enable_random_interleaving=true >"$bl" 2>/dev/null
read_ms=$(grep '^read the file into memory' "$bl" | awk '{print $(NF-1)}')
load_ms=$(grep '^load: read, parse' "$bl" | awk '{print $(NF-1)}')
read_huge=$(grep '^read the file into huge pages' "$bl" | awk '{print $(NF-1)}')
row 7 "load: read, parse, lookup indexes (in process), ms" "$load_ms" "read the file into memory (new[], fread)" "$read_ms" "$(div "$load_ms" "$read_ms")" "<=1.30" "$(verdict "$(div "$load_ms" "$read_ms")" 1.3)"
row 7 "  the same beside reading into huge pages as the load does" "$load_ms" "read the file into huge pages" "$read_huge" "$(div "$load_ms" "$read_huge")" "" ""
echo "ratio = ours / anchor. Words: manufacturer '$mfr_word'; from part number '$part': '$word1', '$word2', '$word5'; nowhere '$none'."
