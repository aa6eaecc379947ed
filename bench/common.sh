# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by the benchmark scripts (sourced): the build folder from $1 (default build), the data folder
# $data in it and the 1,000,000-device catalogue $cat (chipgen seed 1), made when absent; LC_ALL=C; and
# ms and ratio for the tables.
build=${1:-build}
data=$build/bench-data
mkdir -p "$data"
cat=$data/CHIP-1M.BIN
[ -f "$cat" ] || "$build/chipgen" --devices 1000000 --manufacturers 3000 --seed 1 --output "$cat"
export LC_ALL=C

# ms RUNS COMMAND...: the median wall time in ms of the command run RUNS times. Output goes to a file: GNU
# grep stops at the first match when it writes to /dev/null.
ms() {
  local runs=$1 t=()
  shift
  for _ in $(seq "$runs"); do
    local s e; s=$(date +%s%N); "$@" >"$data/out.tmp" 2>&1 || true; e=$(date +%s%N)
    t+=($(( (e - s) / 1000 )))
  done
  printf '%s\n' "${t[@]}" | sort -n | sed -n "$(( (runs + 1) / 2 ))p" | awk '{printf "%.1f", $1/1000}'
}

# ratio OURS ANCHOR: anchor / ours (above 1: ours is faster).
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a > 0) printf "%.2f", b / a; else print "-" }'; }
