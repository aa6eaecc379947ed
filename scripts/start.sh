#!/usr/bin/env bash
# Shows the demo catalogue in the build folder given as $1.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
"$dir/chipbin" info "$dir/bin/CHIP.BIN" || true
"$dir/chipbin" dump "$dir/bin/CHIP.BIN" | head -n 40
