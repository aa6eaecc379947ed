#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# scripts/windows/gather.sh BUILD DEST GUI
# Makes DEST anew as the program's folder, the one the installer and the zip carry (scripts/windows/build.sh
# calls it after the cross build in BUILD; GUI is ON when BUILD has devicelist.exe):
#   chipbin.exe, chiphelp.exe, chipgen.exe[, devicelist.exe]   stripped copies of the build's programs
#   *.dll                 every DLL they import that Windows does not have: the MinGW runtime, and with GUI
#                         the Qt libraries, found by following the import tables from the programs and
#                         plugins down (objdump), never from a list
#   platforms\qwindows.dll, styles\qwindowsvistastyle.dll       Qt's plugins (GUI only)
#   bin\CHIP.BIN, Device.hlp    the demo catalogue and its help file, made by this folder's own chipgen.exe
#                         and chiphelp.exe under Wine with the arguments of the Linux package, so byte for
#                         byte the files the Linux package ships
#   LICENSE.txt, README.txt, licences\    our licence, what the folder holds, the licences of the rest
# Text files have Windows line ends. No qt.conf: Qt looks for plugins in the program's own folder as well.
set -euo pipefail
. "$(dirname "$0")/common.sh"
build=${1:?usage: scripts/windows/gather.sh BUILD DEST GUI}
dest=${2:?usage: scripts/windows/gather.sh BUILD DEST GUI}
gui=${3:?usage: scripts/windows/gather.sh BUILD DEST GUI}
case $gui in ON | OFF) ;; *) echo "gather.sh: GUI is ON or OFF, not $gui" >&2; exit 2 ;; esac
start=$(date +%s)
strip=x86_64-w64-mingw32-strip
objdump=x86_64-w64-mingw32-objdump

programs=(chipbin chiphelp chipgen)
[ "$gui" = ON ] && programs+=(devicelist)
for p in "${programs[@]}"; do
  [ -f "$build/$p.exe" ] || { echo "gather.sh: $build/$p.exe is missing" >&2; exit 1; }
done

rm -rf "$dest"
mkdir -p "$dest/bin" "$dest/licences"
dest=$(cd "$dest" && pwd)

shipped=() # what is copied from the build or the Qt prefix, to be stripped
for p in "${programs[@]}"; do
  cp "$build/$p.exe" "$dest/"
  shipped+=("$dest/$p.exe")
done
plugins=()
if [ "$gui" = ON ]; then
  for plugin in platforms/qwindows.dll styles/qwindowsvistastyle.dll; do
    [ -f "$qt_prefix/plugins/$plugin" ] || { echo "gather.sh: $qt_prefix/plugins/$plugin is missing" >&2; exit 1; }
    mkdir -p "$dest/$(dirname "$plugin")"
    cp "$qt_prefix/plugins/$plugin" "$dest/$plugin"
    plugins+=("$dest/$plugin")
  done
  shipped+=("${plugins[@]}")
fi

# DLLs are ours to ship when they come from these folders; any other import must be one that Windows has.
# Wine's own DLLs stand for Windows' here, with the API sets (api-ms-win-*): an import neither ours nor
# Windows' stops the gathering.
ours=("$qt_prefix/bin")
while read -r dll; do ours+=("$(dirname "$dll")"); done < <(mingw_runtime_dlls)
windows_dlls=
for d in /usr/lib/x86_64-linux-gnu/wine/x86_64-windows /usr/lib/wine/x86_64-windows; do
  [ -d "$d" ] && { windows_dlls=$d; break; }
done
[ -n "$windows_dlls" ] || { echo "gather.sh: Wine's 64-bit DLL folder not found (scripts/install-deps.sh --windows)" >&2; exit 1; }
find_ours() {
  local dir found
  for dir in "${ours[@]}"; do
    [ -d "$dir" ] || continue
    found=$(find "$dir" -maxdepth 1 -type f -iname "$1" | head -n 1)
    [ -n "$found" ] && { echo "$found"; return 0; }
  done
  return 1
}
declare -A seen=()
system=()
queue=("${shipped[@]}")
while [ ${#queue[@]} -gt 0 ]; do
  file=${queue[0]}
  queue=("${queue[@]:1}")
  while read -r name; do
    key=${name,,}
    [ -n "${seen[$key]:-}" ] && continue
    seen[$key]=1
    if source=$(find_ours "$name"); then
      cp "$source" "$dest/$(basename "$source")"
      shipped+=("$dest/$(basename "$source")")
      queue+=("$dest/$(basename "$source")")
    elif [ -n "$(find "$windows_dlls" -maxdepth 1 -iname "$name" | head -n 1)" ]; then
      system+=("$key")
    elif [[ $key == api-ms-win-* || $key == ext-ms-win-* ]]; then
      # An API set: a name the Windows loader maps to the DLL that implements it (Wine's too), no file.
      system+=("$key")
    else
      echo "gather.sh: $(basename "$file") imports $name, which is neither in ${ours[*]} nor a Windows DLL" >&2
      exit 1
    fi
  done < <("$objdump" -p "$file" | sed -n 's/^[[:space:]]*DLL Name: *//p' | tr -d '\r')
done
for f in "${shipped[@]}"; do
  case $f in
    *.exe) "$strip" --strip-all "$f" ;;
    *) "$strip" --strip-unneeded "$f" ;;
  esac
done

# The demo catalogue and help file, by the gathered tools themselves: with no DLL but the folder's own, so
# that a DLL missing from the folder shows here already.
(
  cd "$dest"
  export CHIP_WINE_OWN_DLLS=1
  "$repo/scripts/windows/wine.sh" chipgen.exe --devices 50000 --manufacturers 800 --seed 1 \
    --output 'bin\CHIP.BIN' >/dev/null
  "$repo/scripts/windows/wine.sh" chiphelp.exe 'bin\CHIP.BIN' --output Device.hlp >/dev/null
)
for f in bin/CHIP.BIN Device.hlp; do
  [ -s "$dest/$f" ] || { echo "gather.sh: the tools under Wine made no $f" >&2; exit 1; }
done

# Text with Windows line ends (a file that has them already is left as it is).
crlf() { sed 's/\r$//; s/$/\r/' "$1" >"$2"; }
crlf "$repo/LICENSE" "$dest/LICENSE.txt"

version=$project_version
doc_source() { dpkg-query -W -f='${source:Package} ${source:Version}' "$1"; }
gcc_version=$(dpkg-query -W -f='${Version}' gcc-mingw-w64-x86-64-posix-runtime | sed 's/-.*//')
gcc_doc=/usr/share/doc/gcc-mingw-w64-base/copyright
mingw_doc=/usr/share/doc/mingw-w64-common/copyright
zlib_doc=/usr/share/doc/libz-mingw-w64-dev/copyright
for f in "$gcc_doc" "$mingw_doc" "$zlib_doc"; do
  [ -f "$f" ] || { echo "gather.sh: $f is missing (scripts/install-deps.sh --windows)" >&2; exit 1; }
done
crlf "$gcc_doc" "$dest/licences/GCC-runtime.txt"
crlf "$mingw_doc" "$dest/licences/MinGW-w64.txt"
crlf "$zlib_doc" "$dest/licences/zlib.txt"

{
  cat <<EOF
Licences of what this folder holds besides Device List itself
=============================================================

Device List $version, its tools and its demo files are free software under the GNU General Public
License, version 3 or later: ..\\LICENSE.txt. The GNU GPL version 3 is also the text that the GNU LGPL
and the GCC Runtime Library Exception below add their permissions to.

The programs were cross-built on Debian with MinGW-w64 (GCC $gcc_version) and carry parts of its runtime:

  GCC-runtime.txt   libstdc++-6.dll and libgcc_s_seh-1.dll: GCC's C++ and support libraries, under the
                    GNU GPL version 3 with the GCC Runtime Library Exception (its text is in this file);
                    Debian source package $(doc_source gcc-mingw-w64-x86-64-posix-runtime)
  MinGW-w64.txt     libwinpthread-1.dll (winpthreads) and the start-up code linked into every program:
                    the MinGW-w64 runtime, mostly under the MIT (expat) licence, as this file details;
                    Debian source package $(doc_source mingw-w64-x86-64-dev)
  zlib.txt          zlib, linked into chipbin.exe, chiphelp.exe and chipgen.exe, under the zlib licence;
                    Debian source package $(doc_source libz-mingw-w64-dev)

Debian's source packages are at https://deb.debian.org/debian/pool/main/ and come with
"apt-get source PACKAGE=VERSION".
EOF
} >"$dest/licences/README.txt.lf"

if [ "$gui" = ON ]; then
  # Qt's own files beside its install (scripts/windows/build-qt.sh); Debian's copies when one is missing.
  qt_source=$(cat "$qt_prefix/source-version.txt" 2>/dev/null || true)
  [ -n "$qt_source" ] || qt_source="qt6-base $(dpkg-query -W -f='${Version}' qt6-base-dev)"
  qt_package=${qt_source%% *}
  qt_package_version=${qt_source#* }
  lgpl=$qt_prefix/LICENSE.LGPL3
  [ -f "$lgpl" ] || lgpl=/usr/share/common-licenses/LGPL-3
  qt_copyright=$qt_prefix/debian-copyright
  [ -f "$qt_copyright" ] || qt_copyright=/usr/share/doc/libqt6core6/copyright
  for f in "$lgpl" "$qt_copyright"; do
    [ -f "$f" ] || { echo "gather.sh: no $(basename "$f") for Qt's licence" >&2; exit 1; }
  done
  crlf "$lgpl" "$dest/licences/Qt-LGPL-3.0.txt"
  crlf "$qt_copyright" "$dest/licences/Qt-copyright.txt"
  qt_dlls=$(cd "$dest" && ls Qt6*.dll | paste -sd ',' | sed 's/,/, /g')
  cat >"$dest/licences/Qt.txt.lf" <<EOF
Qt
==

Device List uses the Qt toolkit, version ${qt_package_version%%+*}, under the GNU Lesser General Public License,
version 3 (Qt-LGPL-3.0.txt, which adds its permissions to the GNU GPL version 3 in ..\\LICENSE.txt):

  $qt_dlls
  platforms\\qwindows.dll, styles\\qwindowsvistastyle.dll

Qt-copyright.txt lists the authors and licences of all of Qt's source, the third-party code that these
DLLs carry within them included (HarfBuzz, FreeType, PCRE2, libpng, libjpeg, zlib, md4c and others).

The source: these DLLs were built from Debian's Qt source package, $qt_package version $qt_package_version,
unchanged, and stripped of their symbol tables. The source package is at
https://deb.debian.org/debian/pool/main/q/$qt_package/ and comes with

    apt-get source $qt_package=$qt_package_version

The options of the build are those of scripts/windows/build-qt.sh in Device List's own source. You may
replace these DLLs with Qt DLLs of your own build of a compatible version: Device List loads the Qt DLLs
that it finds in its folder.
EOF
  crlf "$dest/licences/Qt.txt.lf" "$dest/licences/Qt.txt"
  rm "$dest/licences/Qt.txt.lf"
  cat >>"$dest/licences/README.txt.lf" <<EOF

Qt: Qt.txt says which version it is, where its source is and how it was built; Qt-LGPL-3.0.txt is its
licence and Qt-copyright.txt details the authors and licences of its parts.
EOF
fi
crlf "$dest/licences/README.txt.lf" "$dest/licences/README.txt"
rm "$dest/licences/README.txt.lf"

{
  title="Device List $version for Windows (64-bit)"
  echo "$title"
  echo "${title//?/=}"
  echo
  if [ "$gui" = ON ]; then
    cat <<'EOF'
Device List shows the device catalogue of a Quorvel universal device programmer: which devices it supports,
and with which adapter, daughter/socket board, package and converter. Type into the search box to find
devices by manufacturer and part number; the boxes above the list filter by adapter, board and package;
Device Help shows a device's help topic.

  devicelist.exe   the program. Started without arguments (from the Start menu, or by a double click) it
                   reads the catalogue bin\CHIP.BIN and the help file Device.hlp of its own folder.
                   "devicelist FOLDER" reads FOLDER\bin\CHIP.BIN and FOLDER\Device.hlp instead, for
                   example the folder of the programmer software itself:
                       devicelist "C:\Program Files\Quorvel"
EOF
  else
    echo "Device List's command-line tools, for the device catalogue of a Quorvel universal device programmer."
    echo
  fi
  cat <<EOF
  chipbin.exe      the catalogue on the command line: its version and counts (info), the device list as
                   the program shows it, searched, filtered and sorted, as text, CSV or JSON (list), what
                   changed between two catalogues (diff), a help file's topics (help).
                   "chipbin --help" and "chipbin list --help" tell more. Run it in a command window.
  chiphelp.exe     writes the device help file (Device.hlp) for a catalogue
  chipgen.exe      writes a demo catalogue of made-up devices; the same options give the same bytes

The files here:

  bin\CHIP.BIN     a demo catalogue of 50,000 made-up devices of 800 made-up manufacturers, made with
                   "chipgen --devices 50000 --manufacturers 800 --seed 1 --output bin\CHIP.BIN"
  Device.hlp       its device help, made with "chiphelp bin\CHIP.BIN --output Device.hlp"
$(if [ "$gui" = ON ]; then
    echo '  *.dll, platforms\, styles\'
    echo '                   the libraries and plugins the programs need'
  else
    echo '  *.dll            the libraries the programs need'
  fi)
  LICENSE.txt      Device List's licence: the GNU General Public License, version 3 or later
  licences\        the licences of the libraries (licences\README.txt)

The programs keep no settings: nothing is written to the registry, and the folder can be copied or moved
as it is.
EOF
} >"$dest/README.txt.lf"
crlf "$dest/README.txt.lf" "$dest/README.txt"
rm "$dest/README.txt.lf"

echo "gather: $dest: ${#programs[@]} programs, $((${#shipped[@]} - ${#programs[@]} - ${#plugins[@]})) DLLs," \
  "${#plugins[@]} plugins, $(du -sh "$dest" | cut -f1); Windows DLLs imported: $(printf '%s\n' "${system[@]}" | sort | paste -sd' ')" \
  "($(($(date +%s) - start)) s)"
