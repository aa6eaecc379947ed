#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-builds Qt for Windows x86-64 (qtbase only: Core, Gui, Widgets, PrintSupport, Test, OpenGL, the windows
# platform plugin and the Windows styles) from the source of Debian's own qt6-base package, the version of
# the host's Qt, whose moc, rcc and uic serve as host tools. Installs into the cache folder (common.sh), and
# does nothing when that install is already there. Writes build-time.txt beside it.
# About 1,150 build steps: roughly half an hour on two cores.
set -euo pipefail
. "$(dirname "$0")/common.sh"
"$repo/scripts/install-deps.sh" --windows
if qt_built; then
  echo "Qt for Windows: $qt_prefix"
  exit 0
fi
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
# apt-get source wants a deb-src entry for the release the host runs; add one beside the deb entries.
if ! grep -rqs '^Types:.*deb-src\|^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  srcfile=/etc/apt/sources.list.d/devicelist-deb-src.sources
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources | "${sudo_cmd[@]}" tee "$srcfile" >/dev/null
  else
    grep '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' |
      "${sudo_cmd[@]}" tee /etc/apt/sources.list.d/devicelist-deb-src.list >/dev/null
  fi
  "${sudo_cmd[@]}" apt-get update -qq
fi
start=$(date +%s)
work=$cache/qt-build
rm -rf "$work"
mkdir -p "$work"
version=$(dpkg-query -W -f='${Version}' qt6-base-dev)
(cd "$work" && apt-get source -qq "qt6-base=$version" >/dev/null)
src=$(find "$work" -maxdepth 1 -type d -name 'qt6-base-*' | head -n 1)
[ -n "$src" ] || { echo "build-qt.sh: no qt6-base source unpacked in $work" >&2; exit 1; }
# FEATURE_tabletevent: Debian's source lacks the tablet header the Windows plugin includes.
# FEATURE_opengl stays on: the Windows plugin of this version does not build without it.
cmake -S "$src" -B "$work/build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$qt_prefix" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DBUILD_WITH_PCH=OFF \
  -DFEATURE_tabletevent=OFF -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF \
  -DFEATURE_vulkan=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF \
  -DFEATURE_system_pcre2=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF \
  -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_doubleconversion=OFF \
  -DFEATURE_system_zlib=OFF >"$work/configure.log"
cmake --build "$work/build" -j"$(nproc)"
cmake --install "$work/build" >/dev/null
# Qt's source files (for the LGPL notice of what the installer ships: where its source is).
cp "$src"/debian/copyright "$qt_prefix/debian-copyright" 2>/dev/null || true
cp "$src"/LICENSES/LGPL-3.0-only.txt "$qt_prefix/LICENSE.LGPL3" 2>/dev/null ||
  cp "$src"/LICENSE.LGPL3 "$qt_prefix/LICENSE.LGPL3"
cp "$src"/LICENSES/GPL-3.0-only.txt "$qt_prefix/LICENSE.GPL3" 2>/dev/null || true
echo "qt6-base $version" >"$qt_prefix/source-version.txt"
echo "$(($(date +%s) - start)) s to fetch, configure, build and install on $(nproc) cores" >"$qt_prefix/build-time.txt"
rm -rf "$work"
echo "Qt for Windows: $qt_prefix ($(cat "$qt_prefix/build-time.txt"))"
