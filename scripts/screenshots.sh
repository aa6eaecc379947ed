#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the README's pictures from the real program on a virtual X server: docs/main-window.png (a search
# typed, a row clicked), docs/print-preview.png (the "Preview..." button pressed) and docs/device-help.png
# (a row clicked, then Device Help: the device's topic with its picture). The program reads
# the demo catalogue in the build folder's bin/ (made by scripts/make-demo.sh when absent).
# Needs xvfb-run, xdotool and ImageMagick's import (scripts/install-deps.sh installs them).
# Usage: scripts/screenshots.sh [build-folder]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
scripts/make-demo.sh "$dir"
mkdir -p docs
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One run of the program: waits for its window, types the search, then does what $1 says and writes the
# picture $2. The program takes no options: everything is done as a user would, with keys and the mouse.
cat >"$work/run.sh" <<'SCRIPT'
set -euo pipefail
exe=$1 action=$2 out=$3
"$exe" >"$(dirname "$out")/program.log" 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
# Prints the id of the first window whose name matches $1, waiting up to 60 s for it.
wait_for_window() {
  local id=""
  for _ in $(seq 1 120); do
    id=$(xdotool search --name "$1" 2>/dev/null | head -n 1) || true
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.5
  done
  echo "no window named like \"$1\" appeared" >&2
  return 1
}
wait_for_window "^Quorvel Device Programmer Ver" >/dev/null
sleep 2 # the first paint builds the list
xdotool type --delay 100 "24C"
sleep 1
read -r width height < <(xdotool getdisplaygeometry)
case $action in
  main)
    # The "Part Number" header, sorted A to Z (its sort mark shows), then a row in the upper part of the
    # list, which fills the screen below the filters. Places are those of a 1280 x 800 screen at 96 dpi.
    xdotool mousemove 375 100 click 1
    sleep 1
    xdotool mousemove $((width / 2)) $((height * 3 / 10)) click 1
    sleep 1
    import -window root "$out"
    ;;
  help)
    # A row in the upper part of the list, then Device Help (Alt+D): its topic, with the picture of its
    # package in the socket.
    xdotool mousemove $((width / 2)) $((height * 3 / 10)) click 1
    sleep 1
    xdotool key alt+d
    help=$(wait_for_window "^Device Help$")
    sleep 2
    import -window "$help" "$out"
    ;;
  preview)
    # From the search box the tab order runs Adapter, Device Help (disabled while nothing is selected),
    # DB/SB, then "Preview...".
    xdotool key Tab Tab Tab space
    preview=$(wait_for_window "Device List")
    sleep 2 # the first page is drawn when it is shown
    import -window "$preview" "$out"
    ;;
esac
SCRIPT

for action in main preview help; do
  out="$work/$action.png"
  xvfb-run -a -s "-screen 0 1280x800x24 -dpi 96" bash "$work/run.sh" "$dir/devicelist" "$action" "$out" ||
    { cat "$work/program.log"; exit 1; }
done
cp "$work/main.png" docs/main-window.png
cp "$work/preview.png" docs/print-preview.png
cp "$work/help.png" docs/device-help.png
echo "docs/main-window.png, docs/print-preview.png and docs/device-help.png written"
