#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what building, running and testing need on Debian 12, when it is missing. With --windows, also
# what the Windows build needs (scripts/windows/): MinGW-w64, its zlib, Ninja, Wine, NSIS, zip, the tools
# that fetch and unpack Debian's Qt source, and Tesseract, with which the installer test reads the
# program's status line off the screen.
set -euo pipefail
packages=(cmake g++ clang libclang-rt-14-dev make pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev libvulkan-dev qt6-qpa-plugins
  libcli11-dev nlohmann-json3-dev zlib1g-dev libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth imagemagick fonts-liberation poppler-utils fonts-dejavu-core
  dpkg-dev debhelper lintian file appstream desktop-file-utils xdotool autopkgtest diffoscope-minimal man-db)
if [ "${1:-}" = --windows ]; then
  packages+=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix libz-mingw-w64-dev googletest ninja-build
    wine wine64 nsis zip unzip tesseract-ocr tesseract-ocr-eng)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
