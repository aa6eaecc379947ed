#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the libFuzzer targets with clang into build-fuzz and runs each for N seconds (default 20), seeded
# with its corpus folder tests/corpus/<name without fuzz_> (fuzz_browse: also tests/corpus/catalogue; read
# only: new inputs go to build-fuzz/corpus-<name>). A crash leaves its input in build-fuzz/ and makes this script fail.
# Usage: scripts/fuzz.sh [seconds] [target...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
shift || true
scripts/build.sh build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCHIP_BUILD_FUZZ=ON -DCHIP_SANITIZE=ON \
  -DCHIP_BUILD_GUI=OFF -DCHIP_BUILD_BENCH=OFF -DBUILD_TESTING=OFF
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for exe in build-fuzz/fuzz_*; do
    [ -x "$exe" ] && [ -f "$exe" ] && targets+=("$(basename "$exe")")
  done
fi
failed=()
for target in "${targets[@]}"; do
  seed_dirs=("tests/corpus/${target#fuzz_}")
  # The whole-path target starts from every catalogue the loader's corpus holds as well.
  [ "$target" = fuzz_browse ] && seed_dirs+=(tests/corpus/catalogue)
  work="build-fuzz/corpus-$target"
  mkdir -p "$work"
  seeds=()
  for seed in "${seed_dirs[@]}"; do
    [ -d "$seed" ] && seeds+=("../$seed")
  done
  echo "== $target: ${seconds} s, seeded from ${seed_dirs[*]}"
  if (cd build-fuzz && "./$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
      "../$work" "${seeds[@]}" >"$target.log" 2>&1); then
    grep -E "^(#[0-9]+ +DONE|stat::number_of_executed_units|stat::new_units_added)" "build-fuzz/$target.log" || true
  else
    tail -n 60 "build-fuzz/$target.log"
    failed+=("$target")
  fi
done
[ ${#failed[@]} -eq 0 ] || echo "fuzzing found a fault in: ${failed[*]} (inputs in build-fuzz/, logs in build-fuzz/*.log)"
echo "fuzz targets without a fault: $((${#targets[@]} - ${#failed[@]})) of ${#targets[@]}"
[ ${#failed[@]} -eq 0 ]
