#!/usr/bin/env bash
# Builds the Debian packages (debian/) as a distribution would, with dpkg-buildpackage, from a copy of this
# checkout in a temporary folder, so that neither the checkout nor its parent gets any build product; lints
# them with lintian (any error or warning fails); installs them as a user would, checks the installed files
# and links, runs chipbin on the installed demo catalogue, starts the program from its desktop entry and sees
# it come up; then purges the packages and checks that nothing of them is left.
# Installing needs root or sudo (CI runs as root); without either, only the build and lintian run.
# Usage: scripts/package-test.sh [folder]   (with a folder, the built .deb files are copied into it; test.sh
# gives build/)
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-}
app=/usr/lib/devicelist
data=/usr/share/devicelist
appId=org.quorvel.DeviceList
packages=(devicelist devicelist-data)
as_root=()
can_install=1
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null && sudo -n true 2>/dev/null; then as_root=(sudo); else can_install=0; fi
fi
export DEBIAN_FRONTEND=noninteractive

step="" pid="" work=$(mktemp -d)
installed=0
finish() {
  local rc=$?
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  if [ "$installed" -eq 1 ]; then "${as_root[@]}" apt-get purge -y -qq "${packages[@]}" >/dev/null 2>&1 || true; fi
  rm -rf "$work"
  [ "$rc" -eq 0 ] || echo "PACKAGE TEST FAILED at: $step (details above)"
}
trap finish EXIT
t0=$(date +%s)
begin() { step=$1; echo "== [$(($(date +%s) - t0)) s] $step"; }

# The files a commit would hold: tracked ones as they are now, and new ones that git does not ignore (so
# no build folder, no debian/ build droppings). Outside a git checkout, everything but build folders.
begin "copying the source into a temporary folder"
src=$work/src/devicelist
mkdir -p "$src"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' f; do [ -e "$f" ] || [ -L "$f" ] && printf '%s\0' "$f"; done |
    tar -cf - --null --no-recursion -T - | tar -xf - -C "$src"
else
  tar -cf - --exclude='./build*' --exclude='./obj-*' --exclude=./.git . | tar -xf - -C "$src"
fi

# A Release build without tests (debian/rules; nocheck says the same to debhelper), every core used.
begin "building the packages with dpkg-buildpackage (a few minutes)"
(cd "$src" && DEB_BUILD_OPTIONS=nocheck dpkg-buildpackage -b -us -uc -Jauto) >"$work/build.log" 2>&1 ||
  { tail -n 80 "$work/build.log"; exit 1; }
changes=$(ls "$work"/src/devicelist_*.changes)
debs=()
for p in "${packages[@]}"; do
  deb=$(ls "$work"/src/"${p}"_*.deb)
  debs+=("$deb")
  echo "$(basename "$deb"): $(dpkg-deb --field "$deb" Version) $(dpkg-deb --field "$deb" Architecture)," \
    "depends on: $(dpkg-deb --field "$deb" Depends)"
done
project_version=$(sed -n 's/^project([A-Za-z]* VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
deb_version=$(dpkg-deb --field "${debs[0]}" Version)
[ "$deb_version" = "$project_version" ] ||
  { echo "debian/changelog says $deb_version, CMakeLists.txt says $project_version"; exit 1; }

# Every package of the build (the debug symbols too) and the .changes and .buildinfo files.
begin "lintian $(lintian --version | sed 's/^Lintian v//') on $(basename "$changes")"
rc=0
lintian --fail-on error,warning --display-info "$changes" >"$work/lintian.log" 2>&1 || rc=$?
grep -v '^running with root privileges' "$work/lintian.log" || true
[ "$rc" -eq 0 ] || exit 1
echo "lintian: no error, no warning"
if [ -n "$out" ]; then
  mkdir -p "$out"
  cp "${debs[@]}" "$out"/
  echo "packages copied to $out/"
fi

if [ "$can_install" -eq 0 ]; then
  step=done
  echo "package test: built and linted; installing skipped: it needs root or sudo without a password"
  exit 0
fi

begin "installing $(for d in "${debs[@]}"; do basename "$d"; done | paste -sd' ')"
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${debs[@]}" >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log"; exit 1; }
installed=1
dpkg-query -L "${packages[@]}" | sort -u >"$work/files"

begin "checking the installed files"
for f in "$app/devicelist" "$app/chipbin" "$app/chiphelp"; do
  [ -x "$f" ] && [ ! -L "$f" ] || { echo "missing or not a program file: $f"; exit 1; }
done
for f in "$data/bin/CHIP.BIN" "$data/Device.hlp" "/usr/share/applications/$appId.desktop" \
  "/usr/share/metainfo/$appId.metainfo.xml" "/usr/share/icons/hicolor/scalable/apps/$appId.svg" \
  "/usr/share/icons/hicolor/48x48/apps/$appId.png" "/usr/share/icons/hicolor/256x256/apps/$appId.png" \
  /usr/share/man/man1/chipbin.1.gz /usr/share/man/man1/devicelist.1.gz \
  /usr/share/doc/devicelist/copyright /usr/share/doc/devicelist-data/copyright; do
  [ -s "$f" ] && [ ! -L "$f" ] || { echo "missing: $f"; exit 1; }
done
# The links: relative, within /usr; the program's folder sees its data through them.
check_link() {
  [ -L "$1" ] && [ "$(readlink "$1")" = "$2" ] && [ -e "$1" ] ||
    { echo "$1 is not a working link to $2: $(ls -l "$1" 2>&1)"; exit 1; }
}
check_link /usr/bin/devicelist ../lib/devicelist/devicelist
check_link /usr/bin/chipbin ../lib/devicelist/chipbin
check_link "$app/bin/CHIP.BIN" ../../../share/devicelist/bin/CHIP.BIN
check_link "$app/Device.hlp" ../../share/devicelist/Device.hlp
for tool in devicelist chipbin; do
  [ "$(readlink -f "$(command -v "$tool")")" = "$app/$tool" ] || { echo "$tool on the PATH is not $app/$tool"; exit 1; }
done
desktop-file-validate "/usr/share/applications/$appId.desktop"
appstreamcli validate --no-net --pedantic "/usr/share/metainfo/$appId.metainfo.xml" >"$work/as.log" ||
  { cat "$work/as.log"; exit 1; }
zcat /usr/share/man/man1/chipbin.1.gz | grep -q '^\.SS list$' || { echo "chipbin.1 lacks its subcommands"; exit 1; }

begin "chipbin on the installed demo catalogue and help file, through the program's folder"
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

# After the purge no file or link of the packages may be left, and no folder of theirs but one that another
# package owns or that holds files of others.
begin "purging the packages"
"${as_root[@]}" apt-get purge -y -qq "${packages[@]}" >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; exit 1; }
installed=0
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || echo not-installed)
  [ "$status" = not-installed ] || { echo "$p is still known to dpkg: $status"; exit 1; }
done
left=0
while IFS= read -r f; do
  if [ -L "$f" ] || [ -f "$f" ]; then
    echo "left behind: $f"; left=1
  elif [ -d "$f" ] && [ -z "$(ls -A "$f")" ] && ! dpkg-query -S "$f" >/dev/null 2>&1; then
    echo "left behind, empty: $f"; left=1
  fi
done <"$work/files"
for f in "$app" "$data" /usr/share/doc/devicelist /usr/share/doc/devicelist-data; do
  [ ! -e "$f" ] || { echo "left behind: $f"; left=1; }
done
[ "$left" -eq 0 ]
echo "nothing left of ${packages[*]}"
step=done
echo "package test: $(for d in "${debs[@]}"; do basename "$d"; done | paste -sd' ') built, linted clean," \
  "installed, started and purged in $(($(date +%s) - t0)) s"
