#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian packages (debian/) as a distribution would, with dpkg-buildpackage, from a copy of this
# checkout in a temporary folder, so that neither the checkout nor its parent gets any build product; lints
# them with lintian (any error or warning fails); runs the installed-package tests of debian/tests with
# autopkgtest on this machine (installed files and links, chipbin on the demo catalogue and help file, the
# man pages, the program started from its desktop entry); then purges the packages and checks that nothing
# of them is left.
# Installing needs root or sudo (CI runs as root); without either, only the build and lintian run.
# Usage: scripts/package-test.sh [folder]   (with a folder, the built .deb files are copied into it; test.sh
# gives build/)
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-}
app=/usr/lib/devicelist
data=/usr/share/devicelist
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

# The source package first, from the clean copy: a native package, its .dsc and tarball beside the tree.
begin "building the source package with dpkg-buildpackage -S"
(cd "$src" && dpkg-buildpackage -S -us -uc -d) >"$work/source.log" 2>&1 || { tail -n 40 "$work/source.log"; exit 1; }
dsc=$(ls "$work"/src/devicelist_*.dsc)
echo "$(basename "$dsc"), $(cd "$work/src" && ls devicelist_*.tar.*)"

# A Release build without tests (debian/rules; nocheck says the same to debhelper), every core used.
begin "building the packages with dpkg-buildpackage (a few minutes)"
(cd "$src" && DEB_BUILD_OPTIONS=nocheck dpkg-buildpackage -b -us -uc -Jauto) >"$work/build.log" 2>&1 ||
  { tail -n 80 "$work/build.log"; exit 1; }
changes=$(ls "$work"/src/devicelist_*_"$(dpkg --print-architecture)".changes)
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

# Every package of the build (the debug symbols too), the .changes and .buildinfo files, and the source
# package.
begin "lintian $(lintian --version | sed 's/^Lintian v//') on $(basename "$changes") and $(basename "$dsc")"
rc=0
lintian --fail-on error,warning --display-info "$changes" "$dsc" >"$work/lintian.log" 2>&1 || rc=$?
grep -v '^running with root privileges' "$work/lintian.log" || true
[ "$rc" -eq 0 ] || exit 1
echo "lintian: no error, no warning"

# The same binary packages again, built from the .dsc unpacked in another folder, later, in another time
# zone, locale and umask: every file must come out byte for byte the same (debug symbols too).
begin "rebuilding from $(basename "$dsc") elsewhere and comparing byte for byte (a few minutes)"
again=$work/again/other-place
mkdir -p "$work/again"
dpkg-source -x "$dsc" "$again" >"$work/unpack.log" 2>&1 || { cat "$work/unpack.log"; exit 1; }
(cd "$again" && umask 0002 && TZ=America/Anchorage LC_ALL=C.UTF-8 LANG=C.UTF-8 DEB_BUILD_OPTIONS=nocheck \
  dpkg-buildpackage -b -us -uc -Jauto) >"$work/again.log" 2>&1 || { tail -n 80 "$work/again.log"; exit 1; }
differ=0
for built in "$work"/src/*.deb "$work"/src/*.ddeb; do
  [ -e "$built" ] || continue
  other=$work/again/$(basename "$built")
  if ! cmp -s "$built" "$other"; then
    echo "$(basename "$built") differs between the two builds:"
    if command -v diffoscope >/dev/null; then diffoscope --text - "$built" "$other" | head -n 60 || true; fi
    differ=1
  fi
done
[ "$differ" -eq 0 ] || exit 1
echo "reproducible: $(ls "$work"/src/*.deb "$work"/src/*.ddeb 2>/dev/null | wc -l) packages the same in both builds"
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

# The installed-package tests of debian/tests (DEP-8), run by autopkgtest on this machine (its null runner):
# it installs the built packages and what the tests depend on, then runs each test.
begin "autopkgtest $(dpkg-query -W -f='${Version}' autopkgtest) on $(for d in "${debs[@]}"; do basename "$d"; done | paste -sd' ') (null runner: this machine)"
installed=1
rc=0
"${as_root[@]}" autopkgtest --output-dir "$work/autopkgtest" "$src/" "${debs[@]}" -- null \
  >"$work/autopkgtest.log" 2>&1 || rc=$?
sed -n '/^[a-z-]* *\(PASS\|FAIL\|SKIP\|flaky\)/p' "$work/autopkgtest/summary" 2>/dev/null || true
[ "$rc" -eq 0 ] || { tail -n 80 "$work/autopkgtest.log"; echo "autopkgtest exit status $rc"; exit 1; }
dpkg-query -L "${packages[@]}" | sort -u >"$work/files"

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
