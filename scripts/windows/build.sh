#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# scripts/windows/build.sh OUT [--with-gui]
# Cross-builds for Windows x86-64 into OUT/build: the core tools (chipbin.exe, chiphelp.exe, chipgen.exe)
# and their tests, and the program (devicelist.exe) with its window tests when Qt for Windows is in the
# cache (scripts/windows/build-qt.sh) or --with-gui asks for it (which builds Qt first when it is missing).
# Then gathers the program's folder in OUT/devicelist: the programs, every DLL and plugin they need, the demo
# catalogue (bin\CHIP.BIN) and help file (Device.hlp), and the licences of everything in it.
set -euo pipefail
. "$(dirname "$0")/common.sh"
out=${1:?usage: scripts/windows/build.sh OUT [--with-gui]}
with_gui=${2:-}
"$repo/scripts/install-deps.sh" --windows
[ "$with_gui" = --with-gui ] && "$repo/scripts/windows/build-qt.sh"
mkdir -p "$out"
out=$(cd "$out" && pwd)
build=$out/build
gui=OFF
qt_built && gui=ON
# The build folder is made anew when it was configured for the other choice (the toolchain cannot change).
if [ -f "$build/CMakeCache.txt" ] && ! grep -q "^CHIP_BUILD_GUI:BOOL=$gui$" "$build/CMakeCache.txt"; then
  rm -rf "$build"
fi
args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCHIP_BUILD_GUI=$gui -DCHIP_BUILD_BENCH=OFF
  -DCMAKE_CROSSCOMPILING_EMULATOR="$repo/scripts/windows/wine.sh")
if [ $gui = ON ]; then
  # Qt's toolchain file puts its prefix where the cross build looks, then loads ours.
  args+=(-DCMAKE_TOOLCHAIN_FILE="$qt_toolchain"
    -DQT_CHAINLOAD_TOOLCHAIN_FILE="$toolchain")
else
  args+=(-DCMAKE_TOOLCHAIN_FILE="$toolchain")
fi
cmake -S "$repo" -B "$build" -G Ninja "${args[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)"
"$repo/scripts/windows/gather.sh" "$build" "$out/devicelist" $gui
