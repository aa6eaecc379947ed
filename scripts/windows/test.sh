#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# scripts/windows/test.sh OUT LINUX_BUILD
# The Windows build's tests, run here under Wine: builds into OUT (scripts/windows/build.sh), runs the core
# tests (and, when Qt for Windows is in the cache, the window tests) through CTest's emulator, holds the
# Windows chipbin to the Linux one in LINUX_BUILD byte for byte (compare.sh), and, when Qt for Windows is
# there, makes the installer and tests it: installed silently, started, searched, Device Help opened,
# uninstalled (package.sh, test-installer.sh). Without the Qt cache those last steps are skipped with a
# note; scripts/windows/package.sh builds Qt (about half an hour) and the installer.
set -euo pipefail
. "$(dirname "$0")/common.sh"
out=${1:?usage: scripts/windows/test.sh OUT LINUX_BUILD}
linux=${2:?usage: scripts/windows/test.sh OUT LINUX_BUILD}
"$repo/scripts/windows/build.sh" "$out"
(cd "$out/build" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2)
"$repo/scripts/windows/compare.sh" "$linux" "$out/build"
if qt_built; then
  "$repo/scripts/windows/package.sh" "$out"
  "$repo/scripts/windows/test-installer.sh" "$out"
else
  echo "test.sh: no Qt for Windows in $cache: the program, its installer and their tests were not built" \
    "(scripts/windows/package.sh builds them)"
fi
