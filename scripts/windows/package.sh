#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# scripts/windows/package.sh OUT
# Builds the Windows program with its window (scripts/windows/build.sh OUT --with-gui, which builds Qt for
# Windows first when the cache lacks it) and packs its folder OUT/devicelist twice:
#   OUT/devicelist-VERSION-win64-setup.exe   the installer (packaging/windows/devicelist.nsi, Debian's makensis)
#   OUT/devicelist-VERSION-win64.zip         the same files in a folder devicelist-VERSION
# VERSION is the project's (CMakeLists.txt). Every packed file carries the time of the last commit (or
# SOURCE_DATE_EPOCH), so that the same folder gives the same installer and zip, byte for byte.
# CHIP_PACKAGE_SKIP_BUILD=1 packs OUT/devicelist as it is, without building.
set -euo pipefail
. "$(dirname "$0")/common.sh"
out=${1:?usage: scripts/windows/package.sh OUT}
if [ "${CHIP_PACKAGE_SKIP_BUILD:-0}" != 1 ]; then
  "$repo/scripts/windows/build.sh" "$out" --with-gui
fi
out=$(cd "$out" && pwd)
folder=$out/devicelist
[ -f "$folder/devicelist.exe" ] || { echo "package.sh: $folder/devicelist.exe is missing: no program to pack" >&2; exit 1; }
command -v makensis >/dev/null || { echo "package.sh: makensis is missing (scripts/install-deps.sh --windows)" >&2; exit 1; }
version=$project_version
[ -n "$version" ] || { echo "package.sh: no project version in $repo/CMakeLists.txt" >&2; exit 1; }
name=devicelist-$version
setup=$out/$name-win64-setup.exe
zipfile=$out/$name-win64.zip
epoch=${SOURCE_DATE_EPOCH:-$(git -C "$repo" log -1 --format=%ct)}

# A copy named as the zip's top folder, every time set to the epoch.
stage=$out/package
rm -rf "$stage" "$setup" "$zipfile"
mkdir -p "$stage"
cp -a "$folder" "$stage/$name"
find "$stage/$name" -exec touch -h -d "@$epoch" {} +

# The installer's file lists (devicelist.nsi): install each file into its folder; remove each file, then
# each folder, deepest first.
files=$stage/files.nsh
(
  cd "$stage/$name"
  bad=$(find . -mindepth 1 | LC_ALL=C grep -v '^[./A-Za-z0-9_+-][./A-Za-z0-9_ +-]*$' || true)
  [ -z "$bad" ] || { echo "package.sh: file names the installer lists do not take: $bad" >&2; exit 1; }
  [ ! -e uninstall.exe ] || { echo "package.sh: the folder holds an uninstall.exe of its own" >&2; exit 1; }
  win() { local p=${1#./}; p=${p#.}; echo "${p//\//\\}"; }
  echo "; Made by scripts/windows/package.sh from the folder $name: $(find . -type f | wc -l) files."
  echo '!macro InstallFiles'
  find . -type d | LC_ALL=C sort | while read -r dir; do
    d=$(win "$dir")
    echo "  SetOutPath \"\$INSTDIR${d:+\\$d}\""
    find "$dir" -maxdepth 1 -type f | LC_ALL=C sort | while read -r f; do
      echo "  File \"$stage/$name/${f#./}\""
    done
  done
  echo '!macroend'
  echo '!macro RemoveFiles'
  find . -type f | LC_ALL=C sort | while read -r f; do echo "  Delete \"\$INSTDIR\\$(win "$f")\""; done
  find . -mindepth 1 -type d | LC_ALL=C sort -r | while read -r dir; do echo "  RMDir \"\$INSTDIR\\$(win "$dir")\""; done
  echo '!macroend'
) >"$files"

# The icon of the installer and uninstaller, from the program's pictures.
icon=()
if command -v convert >/dev/null; then
  convert "$repo/packaging/icons/org.quorvel.DeviceList-256.png" "$repo/packaging/icons/org.quorvel.DeviceList-48.png" \
    -define png:exclude-chunks=date,time "$stage/devicelist.ico" && icon=(-DICON="$stage/devicelist.ico")
fi

t0=$(date +%s)
makensis -V2 -NOCD -DVERSION="$version" -DFOLDER="$stage/$name" -DFILES="$files" -DOUTFILE="$setup" "${icon[@]}" \
  "$repo/packaging/windows/devicelist.nsi" >"$stage/makensis.log" 2>&1 ||
  { cat "$stage/makensis.log" >&2; echo "package.sh: makensis failed" >&2; exit 1; }
t1=$(date +%s)
(cd "$stage" && find "$name" -type f | LC_ALL=C sort | TZ=UTC zip -X -D -q -9 "$zipfile" -@)
t2=$(date +%s)

size() { du -h --apparent-size "$1" | cut -f1; }
echo "package: $setup ($(size "$setup"), makensis $((t1 - t0)) s)"
echo "package: $zipfile ($(size "$zipfile"), zip $((t2 - t1)) s)"
echo "package: the folder $folder: $(find "$folder" -type f | wc -l) files, $(du -sh --apparent-size "$folder" | cut -f1)"
