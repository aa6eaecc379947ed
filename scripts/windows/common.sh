# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by the scripts of scripts/windows/ (sourced): where things are kept.
#
# CHIP_WINDOWS_CACHE: the folder outside the checkout that keeps Qt for Windows between runs
#   (default ~/.cache/devicelist-windows).
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cache=${CHIP_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/devicelist-windows}
# Qt for Windows is built from the source of the host's own Qt package, so its version is the host tools'.
qt_version=$(dpkg-query -W -f='${Version}' qt6-base-dev 2>/dev/null | sed 's/+.*//; s/-.*//')
qt_prefix=$cache/qt-${qt_version:-none}-mingw64
# Qt's toolchain file for programs that use it; present once build-qt.sh has installed Qt.
qt_toolchain=$qt_prefix/lib/cmake/Qt6/qt.toolchain.cmake
qt_built() { [ -f "$qt_toolchain" ]; }
# The project's version (CMakeLists.txt), as the packages name it.
project_version=$(sed -n 's/^project([A-Za-z]* VERSION \([0-9.]*\)[ )].*/\1/p' "$repo/CMakeLists.txt")
toolchain=$repo/cmake/mingw-w64-x86_64.cmake
# The MinGW runtime DLLs every program of ours needs (C++ library, exceptions, threads).
mingw_runtime_dlls() {
  x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll
  x86_64-w64-mingw32-g++-posix -print-file-name=libgcc_s_seh-1.dll
  echo /usr/x86_64-w64-mingw32/lib/libwinpthread-1.dll
}
# A folder of this machine as Wine names it (drive Z: is the root).
wine_path() { local p=$1; echo "Z:${p//\//\\}"; }
