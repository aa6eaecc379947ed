#!/usr/bin/env bash
# Builds the Debian package from a build folder (default build/), installs it as a user would, checks the
# installed files, runs chipbin on the installed demo catalogue, starts the program from its desktop entry
# and sees it come up, then removes the package and checks that nothing of it is left.
# Needs root or sudo (CI runs as root). Usage: scripts/package-test.sh [build-folder]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
app=/opt/devicelist
appId=org.quorvel.DeviceList
as_root=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null || ! sudo -n true 2>/dev/null; then
    echo "package test skipped: installing a package needs root or sudo without a password"
    exit 0
  fi
  as_root=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive

step="" pid="" work=$(mktemp -d)
installed=0
finish() {
  local rc=$?
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  if [ "$installed" -eq 1 ]; then "${as_root[@]}" apt-get remove -y -qq devicelist >/dev/null 2>&1 || true; fi
  rm -rf "$work"
  [ "$rc" -eq 0 ] || echo "PACKAGE TEST FAILED at: $step (details above)"
}
trap finish EXIT
t0=$(date +%s)
begin() { step=$1; echo "== [$(($(date +%s) - t0)) s] $step"; }

begin "building the package in $dir"
deb=$(cd "$dir" && cpack -G DEB | sed -n 's/^CPack: - package: \(.*\.deb\) generated\.$/\1/p')
[ -f "$deb" ] || { echo "cpack made no package"; exit 1; }
echo "$deb"
dpkg-deb --field "$deb" Package Version Depends

begin "installing $(basename "$deb")"
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "$deb" >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log"; exit 1; }
installed=1

begin "checking the installed files"
for f in "$app/devicelist" "$app/chipbin" "$app/chiphelp"; do [ -x "$f" ] || { echo "missing: $f"; exit 1; }; done
for f in "$app/bin/CHIP.BIN" "$app/Device.hlp" "/usr/share/applications/$appId.desktop" \
  "/usr/share/metainfo/$appId.metainfo.xml" "/usr/share/icons/hicolor/scalable/apps/$appId.svg" \
  "/usr/share/icons/hicolor/48x48/apps/$appId.png" "/usr/share/icons/hicolor/256x256/apps/$appId.png" \
  /usr/share/man/man1/chipbin.1.gz /usr/share/man/man1/devicelist.1.gz; do
  [ -s "$f" ] || { echo "missing: $f"; exit 1; }
done
for tool in devicelist chipbin; do
  [ "$(readlink -f "$(command -v "$tool")")" = "$app/$tool" ] || { echo "$tool on the PATH is not $app/$tool"; exit 1; }
done
desktop-file-validate "/usr/share/applications/$appId.desktop"
appstreamcli validate --no-net --pedantic "/usr/share/metainfo/$appId.metainfo.xml" >"$work/as.log" ||
  { cat "$work/as.log"; exit 1; }
zcat /usr/share/man/man1/chipbin.1.gz | grep -q '^\.SS list$' || { echo "chipbin.1 lacks its subcommands"; exit 1; }

begin "chipbin on the installed demo catalogue and help file"
(cd "$work" && chipbin info "$app/bin/CHIP.BIN")
version=$(chipbin info "$app/bin/CHIP.BIN" | sed -n 's/^Version: //p')
(cd "$work" && chipbin help "$app/Device.hlp")

# The program, started as its desktop entry says, from a folder that is not its own.
exec_line=$(sed -n 's/^Exec=//p' "/usr/share/applications/$appId.desktop")
begin "starting '$exec_line' offscreen"
(cd "$work" && QT_QPA_PLATFORM=offscreen exec $exec_line >"$work/offscreen.log" 2>&1) &
pid=$!
sleep 5
kill -0 "$pid" 2>/dev/null || { cat "$work/offscreen.log"; echo "the program ended within 5 s"; exit 1; }
kill "$pid"; wait "$pid" 2>/dev/null || true; pid=""
echo "still running after 5 s"

# On a virtual X server the caption shows that the program found the catalogue beside its real file.
caption="Quorvel Device Programmer Ver $version"
begin "starting '$exec_line' on a virtual X server, waiting for the window \"$caption\""
cat >"$work/x.sh" <<SCRIPT
cd "$work"
$exec_line >"$work/x.log" 2>&1 &
for i in \$(seq 1 60); do
  for w in \$(xdotool search --name "Quorvel Device Programmer" 2>/dev/null); do
    [ "\$(xdotool getwindowname \$w)" = "$caption" ] && { kill \$!; exit 0; }
  done
  sleep 0.5
done
kill \$!; cat "$work/x.log"; exit 1
SCRIPT
xvfb-run -a -e "$work/xvfb.log" -s "-screen 0 1280x800x24" bash "$work/x.sh" || { cat "$work/xvfb.log"; exit 1; }
echo "window up"

begin "removing the package"
"${as_root[@]}" apt-get remove -y -qq devicelist >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; exit 1; }
installed=0
for f in "$app" /usr/bin/devicelist /usr/bin/chipbin "/usr/share/applications/$appId.desktop" \
  "/usr/share/metainfo/$appId.metainfo.xml" /usr/share/man/man1/chipbin.1.gz; do
  [ ! -e "$f" ] && [ ! -L "$f" ] || { echo "left behind: $f"; exit 1; }
done
step=done
echo "package test: $(basename "$deb") built, installed, started and removed cleanly in $(($(date +%s) - t0)) s"
