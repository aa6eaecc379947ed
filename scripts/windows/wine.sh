#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# scripts/windows/wine.sh PROGRAM.exe [ARGUMENTS...]: runs a Windows program under Wine, as the tests do
# (CTest's cross-compiling emulator, the comparison with the Linux build). The 64-bit Wine prefix is made
# once per user in a temporary folder (WINEPREFIX, when set, is used instead); the MinGW runtime DLLs are
# found through WINEPATH. Standard output and error are the program's, byte for byte, and so is its exit
# status.
#
# CHIP_WINE_OWN_DLLS=1: the MinGW runtime is left off WINEPATH, so that the program finds no DLL but those
#   beside it and Windows' own, as on a machine without the compiler (the gathered folder, the installed one).
set -euo pipefail
. "$(dirname "$0")/common.sh"
export WINEDEBUG=-all WINEARCH=win64
export WINEPREFIX=${WINEPREFIX:-${TMPDIR:-/tmp}/devicelist-wine-$(id -u)}
# No Mono or Gecko installers, no desktop menu entries.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
dirs=
if [ "${CHIP_WINE_OWN_DLLS:-0}" != 1 ]; then
  while read -r dll; do dirs+="$(wine_path "$(dirname "$dll")");"; done < <(mingw_runtime_dlls)
fi
export WINEPATH="$dirs${WINEPATH:-}"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  wine wineboot --init >/dev/null 2>&1 || true
  wineserver -w || true
fi
exec wine "$@"
