#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# scripts/windows/compare.sh LINUX_BUILD WINDOWS_BUILD
# Holds the Windows tools (WINDOWS_BUILD/*.exe, run under Wine) to the Linux build's, byte for byte: the
# same catalogues and help files from chipgen and chiphelp, and for chipbin the same standard output,
# standard error, exit status and written files, on the catalogue corpus and on generated catalogues:
# list in every format, sorted, filtered and searched, info, dump, help, diff, and the errors, among
# them exports onto a read-only file, onto the catalogue itself and through links.
# Each system runs in a folder of its own holding the same files, so that every name in a message is the
# same. Prints one line per difference and exits 1 when there is any.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
linux=$(cd "${1:?usage: compare.sh LINUX_BUILD WINDOWS_BUILD}" && pwd)
windows=$(cd "${2:?usage: compare.sh LINUX_BUILD WINDOWS_BUILD}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
wine=("$here/wine.sh")
"${wine[@]}" "$windows/chipbin.exe" --version >/dev/null # the Wine prefix, made once
wineserver -p 30 2>/dev/null || true                     # kept up between the many short runs

failures=0
cases=0
fail() {
  echo "DIFFERS: $*"
  failures=$((failures + 1))
}

# The generators: the same options give the same bytes on both systems.
mkdir -p "$work/lin" "$work/win"
gen() { # NAME OPTIONS...
  local name=$1
  shift
  "$linux/chipgen" "$@" --output "$work/lin/$name"
  (cd "$work/win" && "${wine[@]}" "$windows/chipgen.exe" "$@" --output "$name")
  cmp -s "$work/lin/$name" "$work/win/$name" || fail "chipgen $* gives other bytes"
}
gen g1.bin --devices 20000 --manufacturers 300 --seed 11
gen g1r.bin --devices 20000 --manufacturers 300 --seed 11 --revision 1
gen g2.bin --devices 3000 --manufacturers 4000 --seed 12
gen empty.bin --devices 0 --manufacturers 1 --seed 13
"$linux/chiphelp" "$work/lin/g2.bin" --output "$work/lin/Device.hlp"
(cd "$work/win" && "${wine[@]}" "$windows/chiphelp.exe" g2.bin --output Device.hlp)
cmp -s "$work/lin/Device.hlp" "$work/win/Device.hlp" || fail "chiphelp gives another help file"
"$linux/chipgen" --corpus "$work/lin/corpus"
(cd "$work/win" && "${wine[@]}" "$windows/chipgen.exe" --corpus corpus)
diff -r "$work/lin/corpus" "$work/win/corpus" >/dev/null || fail "chipgen --corpus gives other files"
repo=$(cd "$here/../.." && pwd)
for f in "$repo"/tests/corpus/catalogue/*.bin; do
  cp "$f" "$work/lin/corpus/"
  cp "$f" "$work/win/corpus/"
done
cp "$repo"/tests/corpus/winhelp/*.hlp "$work/lin/corpus/" 2>/dev/null || true
cp "$repo"/tests/corpus/winhelp/*.hlp "$work/win/corpus/" 2>/dev/null || true

# The targets of the export errors, alike in both folders.
for side in lin win; do
  (
    cd "$work/$side"
    printf 'keep me' >readonly.txt
    chmod a-w readonly.txt
    ln -s g1.bin catalogue-link.txt
    printf 'old' >real.txt
    ln -s real.txt list-link.txt
    mkdir folder
  )
done

# chipbin ARGS...: both systems' chipbin with these arguments, and every file they leave behind.
run() {
  cases=$((cases + 1))
  [ $((cases % 100)) -ne 0 ] || echo "compare.sh: $cases runs, $failures differences so far" >&2
  (cd "$work/lin" && "$linux/chipbin" "$@" >"$work/lin.out" 2>"$work/lin.err") && lrc=0 || lrc=$?
  local attempt
  for attempt in 1 2; do
    (cd "$work/win" && "${wine[@]}" "$windows/chipbin.exe" "$@" >"$work/win.out" 2>"$work/win.err") && wrc=0 ||
      wrc=$?
    # Exit status 1 with nothing printed is Wine failing to start the program (seen once in some thousand
    # runs): chipbin says why whenever it ends with 1. Such a start is made once more, and said.
    [ "$wrc" = 1 ] && [ "$lrc" != 1 ] && [ ! -s "$work/win.out" ] && [ ! -s "$work/win.err" ] || break
    echo "compare.sh: Wine did not start chipbin.exe for: $*; once more" >&2
  done
  [ "$lrc" = "$wrc" ] || fail "chipbin $*: exit status $lrc on Linux, $wrc on Windows"
  cmp -s "$work/lin.out" "$work/win.out" || fail "chipbin $*: standard output"
  if ! cmp -s "$work/lin.err" "$work/win.err"; then
    fail "chipbin $*: standard error"
    diff "$work/lin.err" "$work/win.err" | head -n 6 || true
  fi
  diff -r --no-dereference "$work/lin" "$work/win" >/dev/null 2>&1 || {
    fail "chipbin $*: the files written"
    diff -rq --no-dereference "$work/lin" "$work/win" | head -n 6 || true
  }
}

cd "$work/lin" # the names below are found here, and are the same in $work/win
for f in corpus/*.bin; do
  run info "$f"
  run dump "$f"
  run list "$f"
  run list "$f" --format json --sort part --desc
done
for h in corpus/*.hlp Device.hlp; do
  run help "$h" --topics
  run help "$h" --keywords
  run help "$h" --context 1001
done
for f in g1.bin g2.bin empty.bin; do
  run info "$f"
  run dump "$f"
  for format in text csv json; do
    run list "$f" --format "$format"
    run list "$f" --format "$format" --search "24C 08" --sort part
  done
  for column in manufacturer part package board converter adapter level type; do
    run list "$f" --sort "$column" --desc
  done
  run list "$f" --adapter 0 --sort board
  run list "$f" --board 1 --package 2
  run list "$f" --search "AT 28" --or --status
  run list "$f" --search "XQ99ZZZ-15PU" --closest
  run list "$f" --search "ÄÖ Ā 🙂 ?" --or
  run list "$f" --mfr-list
  run list "$f" --status
done
run diff g1.bin g1r.bin
run diff g1.bin g1r.bin --format json
run diff g1.bin g2.bin --format json --output diff.json
run diff g1.bin g1.bin
# Writing files, and refusing to.
run list g1.bin --output list.txt
run list g1.bin --output list.txt --format csv --search 27C
run list g1.bin --output readonly.txt
run list g1.bin --output g1.bin
run list g1.bin --output ./G1.BIN.txt
run list g1.bin --output catalogue-link.txt
run list g1.bin --output list-link.txt --format json
run list g1.bin --output folder
run list g1.bin --output missing-folder/list.txt
run diff g1.bin g1r.bin --output g1r.bin
# Errors of the command line and of the files named.
run
run list
run list absent.bin
run list folder
run info folder
run list g1.bin --sort nothing
run list g1.bin --adapter 99999
run list g1.bin --format xml
run help Device.hlp --context 999999
run help absent.hlp --topics
run dump g1.bin --bogus
run --help
run list --help
run --version

wineserver -k 2>/dev/null || true
echo "compare.sh: $cases chipbin runs, $failures differences"
[ "$failures" -eq 0 ]
