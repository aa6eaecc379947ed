#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# scripts/windows/test-installer.sh OUT [SCREENSHOT]
# The installer that scripts/windows/package.sh OUT made, as a user meets it, in a new Wine prefix on a
# virtual X server of its own:
#   1. OUT/devicelist-VERSION-win64-setup.exe /S installs; every file of OUT/devicelist is in
#      C:\Program Files\Device List byte for byte, with uninstall.exe and nothing else; the Start-menu
#      shortcut "Device List" is there; the uninstall entry has its values and Wine's uninstaller lists it
#   2. the installed chipbin.exe reads the installed demo catalogue: its version and the status line of a
#      search; with a Linux build (CHIP_LINUX_BUILD, default ./build) the Linux tools make the same demo
#      files byte for byte and say the same
#   3. the program, started as the Start-menu shortcut says (with Qt's FreeType font engine, see below),
#      shows its window with the caption "Quorvel Device Programmer Ver " and the catalogue's version; the
#      search typed into it (the search box has the focus at the start) brings the status line chipbin gave, read off the screen by OCR
#      (tesseract); a row clicked and Alt+D (Device Help) open the help window; the screen is saved to
#      SCREENSHOT (default OUT/windows-wine.png); Alt+F4 and OK in its "Quit this program?" box end it
#      with exit status 0
#   4. "uninstall.exe /S" removes everything: no file or folder of the prefix's drive C: is left that was
#      not there before the install, no registry value names the program, the uninstall entry is gone
# All Wine programs run with the DLLs of their own folder only (wine.sh, CHIP_WINE_OWN_DLLS=1), so a DLL
# missing from the folder fails the test. Each wait is for something to happen, bounded only so that a
# failure ends the test.
#
# What Wine cannot show of Windows (Wine 8.0 of Debian 12, no window manager on the X server):
# - no UAC: the installer's request for administrator rights is granted without a prompt, and an install
#   by a user without them is not tried;
# - no shell: the Start menu is the .lnk file alone; its target and start folder are read from it and the
#   program is started so (Wine's start.exe opens a link but gives no exit status of the program);
#   Add/Remove Programs is Wine's "uninstaller --list", which reads the same registry key;
# - no window manager: Wine is set to place its windows itself (X11 Driver\Managed=N) and draws their
#   frames; a window is made active by a click on its caption bar, as xdotool's focus alone does not
#   activate it for Windows;
# - no Windows fonts, and text drawn through Wine's GDI misses the text of line edits: the program runs
#   with Qt's own FreeType font engine (-platform windows:fontengine=freetype), in fonts of the host;
#   Wine's caption buttons show letters (no Marlett), and the Windows Vista style draws without visual
#   styles (Wine's default theme is none), so the screenshot is not quite the look of Windows;
# - NSIS's uninstaller leaves a copy of itself in %TEMP%\~nsuN.tmp for the next start of Windows to delete;
#   "wineboot -r" stands for that start, and deletes the copy but not the folder, which it tries first
#   (while still full): that empty folder is the one thing left, and allowed.
#
# CHIP_TEST_SEARCH: the search typed (default "24C 08").
set -euo pipefail
. "$(dirname "$0")/common.sh"
out=${1:?usage: scripts/windows/test-installer.sh OUT [SCREENSHOT]}
out=$(cd "$out" && pwd)
screenshot=${2:-$out/windows-wine.png}
search=${CHIP_TEST_SEARCH:-24C 08}
linux=${CHIP_LINUX_BUILD:-$repo/build}
version=$project_version
setup=$out/devicelist-$version-win64-setup.exe
folder=$out/devicelist
"$repo/scripts/install-deps.sh" --windows
for tool in Xvfb xdotool import convert tesseract wine wineserver; do
  command -v "$tool" >/dev/null || { echo "test-installer.sh: $tool is missing (scripts/install-deps.sh --windows)" >&2; exit 1; }
done
[ -f "$setup" ] || { echo "test-installer.sh: $setup is missing (scripts/windows/package.sh $out)" >&2; exit 1; }
[ -f "$folder/devicelist.exe" ] || { echo "test-installer.sh: $folder is not the program's folder" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/devicelist-installer-test.XXXXXX")
export WINEPREFIX=$work/prefix CHIP_WINE_OWN_DLLS=1
step="" xvfb_pid="" program_pid=""
finish() {
  local rc=$?
  set +e
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null
  [ -d "$WINEPREFIX" ] && wineserver -k 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  if [ "$rc" -ne 0 ]; then
    for log in "$work"/*.log; do [ -s "$log" ] && { echo "--- $(basename "$log"):"; tail -n 30 "$log"; }; done
    echo "INSTALLER TEST FAILED at: $step"
  fi
  rm -rf "$work"
}
trap finish EXIT
fail() { echo "test-installer.sh: $*" >&2; exit 1; }
t0=$(date +%s)
begin() { step=$1; echo "== [$(($(date +%s) - t0)) s] $step"; }
wine_run() { "$repo/scripts/windows/wine.sh" "$@"; }
crlf_strip() { tr -d '\r'; }

drive=$WINEPREFIX/drive_c
instdir=$drive/Program\ Files/Device\ List
wininstdir='C:\Program Files\Device List'
shortcut=$drive/ProgramData/Microsoft/Windows/Start\ Menu/Programs/Device\ List.lnk
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\DeviceList'

begin "virtual X server and a new Wine prefix"
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -dpi 96 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb gave no display number"
DISPLAY=:$(head -n 1 "$work/display")
export DISPLAY
wine_run cmd /c exit 0 >/dev/null 2>&1 || fail "Wine could not make the prefix $WINEPREFIX"
# No window manager runs here: Wine places and sizes its windows itself, as Windows does. (Left to a window
# manager that is not there, a maximised window keeps its restored size on the screen while Windows' side
# of it has the maximised size, and the bottom of the window, its status line, is cut off.)
wine_run reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 ||
  fail "could not set Wine's X11 Driver\Managed"
wineserver -w
snapshot() { (cd "$drive" && find . | LC_ALL=C sort); }
snapshot >"$work/before.txt"
echo "display $DISPLAY, prefix $WINEPREFIX"

begin "silent install: $(basename "$setup") /S"
rc=0
wine_run "$(wine_path "$setup")" /S >"$work/setup.log" 2>&1 || rc=$?
wineserver -w
[ "$rc" -eq 0 ] || fail "the installer ended with exit status $rc"
[ -d "$instdir" ] || fail "no $wininstdir after the install"
(cd "$folder" && find . -type f | LC_ALL=C sort) >"$work/expected.txt"
(cd "$instdir" && find . -type f | LC_ALL=C sort) >"$work/installed.txt"
(cat "$work/expected.txt"; echo ./uninstall.exe) | LC_ALL=C sort >"$work/expected-installed.txt"
diff -u "$work/expected-installed.txt" "$work/installed.txt" ||
  fail "the installed files are not those of $folder and uninstall.exe"
while read -r f; do
  cmp -s "$folder/$f" "$instdir/$f" || fail "the installed $f differs from $folder/$f"
done <"$work/expected.txt"
echo "$(wc -l <"$work/expected.txt") files installed as they are in $folder, and uninstall.exe"
[ -f "$shortcut" ] || fail "no Start-menu shortcut ${shortcut#"$drive"/}"
# The link's target (its 8-bit local path) and start folder (UTF-16), as strings of the .lnk file.
{ strings -a "$shortcut"; strings -a -el "$shortcut"; } >"$work/shortcut.txt"
grep -Fqx "$wininstdir\\devicelist.exe" "$work/shortcut.txt" ||
  fail "the Start-menu shortcut does not lead to $wininstdir\devicelist.exe: $(paste -sd'|' "$work/shortcut.txt")"
grep -Fqx "$wininstdir" "$work/shortcut.txt" || fail "the Start-menu shortcut does not start in $wininstdir"
echo "Start menu: ${shortcut#"$drive"/} -> $wininstdir\devicelist.exe"

wine_run reg query "$key" /reg:64 2>&1 | crlf_strip >"$work/key.txt" || { cat "$work/key.txt"; fail "no registry key $key"; }
value() { sed -n "s/^ *$1 *REG_[A-Z_]* *//p" "$work/key.txt"; }
expect_value() { [ "$(value "$1")" = "$2" ] || fail "$key: $1 is \"$(value "$1")\", not \"$2\""; }
expect_value DisplayName "Device List"
expect_value DisplayVersion "$version"
expect_value Publisher Quorvel
expect_value InstallLocation "$wininstdir"
expect_value UninstallString "\"$wininstdir\\uninstall.exe\""
expect_value QuietUninstallString "\"$wininstdir\\uninstall.exe\" /S"
# NSIS counts each file in whole KiB, so the entry lies a little above the folder's exact size.
size_kib=$(($(value EstimatedSize)))
folder_kib=$((($(find "$folder" -type f -printf '%s+' | sed 's/+$//')) / 1024))
if [ "$size_kib" -lt "$folder_kib" ] || [ "$size_kib" -gt $((folder_kib + $(wc -l <"$work/expected.txt"))) ]; then
  fail "EstimatedSize is $size_kib KiB; the folder has $folder_kib KiB"
fi
wine_run uninstaller --list 2>/dev/null | crlf_strip | grep -qx 'DeviceList|||Device List' ||
  fail "Wine's uninstaller does not list Device List"
echo "uninstall entry: $(wc -l <"$work/key.txt") lines, EstimatedSize $size_kib KiB; in Wine's uninstaller list"

begin "the installed chipbin.exe on the installed demo catalogue"
(cd "$instdir" && wine_run chipbin.exe info 'bin\CHIP.BIN') 2>&1 | crlf_strip >"$work/info.txt" ||
  { cat "$work/info.txt"; fail "chipbin.exe info failed on the installed catalogue"; }
catalogue_version=$(sed -n 's/^Version: //p' "$work/info.txt")
[ -n "$catalogue_version" ] || fail "chipbin.exe info gave no version"
status=$(cd "$instdir" && wine_run chipbin.exe list 'bin\CHIP.BIN' --search "$search" --status | crlf_strip)
[ -n "$status" ] || fail "chipbin.exe list --status printed nothing"
if [ -x "$linux/chipbin" ] && [ -x "$linux/chipgen" ] && [ -x "$linux/chiphelp" ]; then
  mkdir -p "$work/linux/bin"
  "$linux/chipgen" --devices 50000 --manufacturers 800 --seed 1 --output "$work/linux/bin/CHIP.BIN"
  "$linux/chiphelp" "$work/linux/bin/CHIP.BIN" --output "$work/linux/Device.hlp" >/dev/null
  for f in bin/CHIP.BIN Device.hlp; do
    cmp -s "$work/linux/$f" "$instdir/$f" || fail "the installed $f is not the one the Linux tools make"
  done
  linux_version=$("$linux/chipbin" info "$instdir/bin/CHIP.BIN" | sed -n 's/^Version: //p')
  linux_status=$("$linux/chipbin" list "$instdir/bin/CHIP.BIN" --search "$search" --status)
  [ "$linux_version" = "$catalogue_version" ] ||
    fail "catalogue version: \"$catalogue_version\" on Windows, \"$linux_version\" on Linux"
  [ "$linux_status" = "$status" ] || fail "search \"$search\": \"$status\" on Windows, \"$linux_status\" on Linux"
  echo "the Linux tools in $linux make the same bin/CHIP.BIN and Device.hlp and say the same"
else
  echo "no Linux build in $linux (CHIP_LINUX_BUILD): the Windows tools alone"
fi
echo "catalogue version $catalogue_version; search \"$search\": $status"

begin "the program, started as its Start-menu shortcut says"
# Prints the ids of the windows whose name matches $1.
windows_named() { xdotool search --name "$1" 2>/dev/null || true; }
# Waits until a window's name matches $1 (at most $2 s, the program's process still running), prints its id.
wait_for_window() {
  local id
  for _ in $(seq 1 $(($2 * 2))); do
    id=$(windows_named "$1" | head -n 1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    kill -0 "$program_pid" 2>/dev/null || fail "the program ended while a window \"$1\" was awaited"
    sleep 0.5
  done
  fail "no window named like \"$1\" within $2 s"
}
# Started as the program itself, not through start.exe, which returns no exit status for a link. Qt's
# FreeType font engine: through Wine's GDI, Qt draws no text in a line edit (the search box stays blank
# while the search runs; a minimal Qt program shows the same), which Windows does not do.
(cd "$instdir" && exec "$repo/scripts/windows/wine.sh" "$wininstdir\\devicelist.exe" \
  -platform windows:fontengine=freetype) >"$work/program.log" 2>&1 &
program_pid=$!
main=$(wait_for_window '^Quorvel Device Programmer Ver ' 180)
caption=$(xdotool getwindowname "$main")
[ "$caption" = "Quorvel Device Programmer Ver $catalogue_version" ] ||
  fail "the caption is \"$caption\", not \"Quorvel Device Programmer Ver $catalogue_version\""
[ -z "$(windows_named '^Error$')" ] || fail "the program shows an error box"
echo "window \"$caption\""

begin "a search typed into the window: \"$search\""
# The status line, read off the bottom of the window as the screen shows it (the window's frame lies
# outside the screen): its text, the left half, 20 pixels high above the bottom edge, enlarged for the OCR.
read_status() {
  local left bottom screen_height
  eval "$(xdotool getwindowgeometry --shell "$main" | grep -E '^(X|Y|WIDTH|HEIGHT)=')"
  screen_height=$(xdotool getdisplaygeometry | cut -d' ' -f2)
  left=$((X < 0 ? 0 : X))
  bottom=$((Y + HEIGHT < screen_height ? Y + HEIGHT : screen_height))
  import -window root -crop "$((WIDTH / 2))x20+$left+$((bottom - 20))" +repage "$work/status.png"
  convert "$work/status.png" -colorspace Gray -filter Lanczos -resize 400% -bordercolor white -border 30 \
    "$work/status-big.png"
  tesseract "$work/status-big.png" - --psm 7 2>/dev/null | tr -s ' \n' ' ' | sed 's/^ //; s/ $//'
}
xdotool windowfocus "$main"
sleep 1 # the focus change reaches Wine
xdotool type --delay 100 "$search"
shown=""
for _ in $(seq 1 30); do
  shown=$(read_status)
  [ "$shown" = "$status" ] && break
  sleep 1
done
[ "$shown" = "$status" ] || fail "the status line reads \"$shown\", not \"$status\" (OCR of $work/status.png)"
echo "status line: $shown"

begin "Device Help of a device clicked in the list"
eval "$(xdotool getwindowgeometry --shell "$main" | grep -E '^(WIDTH|HEIGHT)=')"
xdotool mousemove --window "$main" $((WIDTH / 2)) $((HEIGHT * 3 / 10)) click 1
sleep 1
xdotool key alt+d
help=$(wait_for_window '^Device Help$' 60)
sleep 2 # the topic is drawn
import -window root "$screenshot"
echo "help window $help; the screen saved to $screenshot"

begin "closing the help window and the program: Alt+F4 each, then OK"
# A click on its caption bar (Wine draws it) makes a window the active one, as on Windows.
activate() {
  eval "$(xdotool getwindowgeometry --shell "$1" | grep -E '^(WIDTH)=')"
  xdotool mousemove --window "$1" $((WIDTH / 2)) 12 click 1
  sleep 1
}
activate "$help"
xdotool key alt+F4
for _ in $(seq 1 20); do [ -z "$(windows_named '^Device Help$')" ] && break; sleep 0.5; done
[ -z "$(windows_named '^Device Help$')" ] || fail "Alt+F4 did not close the help window"
activate "$main"
xdotool key alt+F4
wait_for_window '^Confirm$' 30 >/dev/null
sleep 1
xdotool key Return
rc=0
for _ in $(seq 1 60); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.5; done
kill -0 "$program_pid" 2>/dev/null && fail "the program still runs after its quit was confirmed"
wait "$program_pid" || rc=$?
program_pid=""
wineserver -w
[ "$rc" -eq 0 ] || fail "the program ended with exit status $rc"
echo "ended with exit status 0"

begin "silent uninstall"
rc=0
wine_run "$wininstdir\\uninstall.exe" /S >"$work/uninstall.log" 2>&1 || rc=$?
# The uninstaller runs a copy of itself from %TEMP% and returns at once: the copy's end is awaited.
wineserver -w
[ "$rc" -eq 0 ] || fail "the uninstaller ended with exit status $rc"
# That copy cannot delete itself: it leaves itself and its folder to the next start of Windows
# (PendingFileRenameOperations), which wineboot -r does here.
wine_run wineboot -r >/dev/null 2>&1 || fail "wineboot -r failed"
wineserver -w
snapshot >"$work/after.txt"
LC_ALL=C comm -13 "$work/before.txt" "$work/after.txt" >"$work/new.txt"
# NSIS's own scratch folder, left empty: its deletion at the start came before that of the file in it.
grep -Ev '^\./users/[^/]+/(AppData/Local/)?Temp/~nsu[0-9]+\.tmp$' "$work/new.txt" >"$work/left.txt" || true
if [ -s "$work/left.txt" ]; then
  cat "$work/left.txt"
  fail "the uninstall left the files and folders above on drive C:"
fi
while read -r d; do
  [ -z "$(ls -A "$drive/$d")" ] || fail "NSIS's temporary folder $d is not empty"
done < <(grep -E '~nsu[0-9]+\.tmp$' "$work/new.txt" || true)
[ ! -e "$instdir" ] || fail "$wininstdir is still there"
[ ! -e "$shortcut" ] || fail "the Start-menu shortcut is still there"
if wine_run reg query "$key" /reg:64 >/dev/null 2>&1; then fail "the registry key $key is still there"; fi
if grep -il 'device list\|devicelist\|quorvel' "$WINEPREFIX"/*.reg; then
  grep -i 'device list\|devicelist\|quorvel' "$WINEPREFIX"/*.reg | head -n 20
  fail "the registry still names the program (lines above)"
fi
echo "nothing left: $(wc -l <"$work/new.txt") new entries on drive C: ($(paste -sd' ' "$work/new.txt")), none of them ours"
step=finished
echo "installer test passed in $(($(date +%s) - t0)) s"
