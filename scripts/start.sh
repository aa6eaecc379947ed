#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts the program of the build folder given as $1 on the catalogue in its bin/ folder. Without a
# display it says how to run the program under a virtual X server, and shows the catalogue's summary.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
shift || true
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found (neither DISPLAY nor WAYLAND_DISPLAY is set), so the window cannot open here."
  echo "Run it under a virtual X server instead, for example:"
  echo "  xvfb-run -a -s \"-screen 0 1600x1000x24\" $dir/devicelist"
  echo "The catalogue it would show:"
  "$dir/chipbin" info "$dir/bin/CHIP.BIN" || true
  exit 0
fi
exec "$dir/devicelist" "$@"
