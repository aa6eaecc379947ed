#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the demo catalogue (about 50,000 devices of 800 manufacturers) in the program's bin/ folder when
# it is absent, and the device help file Device.hlp beside the program when that is absent.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
mkdir -p "$dir/bin"
if [ ! -f "$dir/bin/CHIP.BIN" ]; then
  "$dir/chipgen" --devices 50000 --manufacturers 800 --seed 1 --output "$dir/bin/CHIP.BIN"
fi
if [ ! -f "$dir/Device.hlp" ]; then
  "$dir/chiphelp" "$dir/bin/CHIP.BIN" --output "$dir/Device.hlp"
fi
