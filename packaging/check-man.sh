#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks that the man page made from chipbin's help carries every subcommand and every option of every help
# text, and (where groff is installed) that it formats without warnings.
# Usage: check-man.sh CHIPBIN MANPAGE.gz
set -euo pipefail
chipbin=$1 page=$2
text=$(zcat "$page" | sed 's/\\-/-/g')
missing=0
main_help=$("$chipbin" --help)
subcommands=$(printf '%s\n' "$main_help" | awk '/^Subcommands:$/ { on = 1; next } on && /^  [a-z]/ { print $1; next } on { on = 0 }')
[ -n "$subcommands" ] || { echo "no subcommands in chipbin --help"; exit 1; }
for sub in "" $subcommands; do
  help=$("$chipbin" $sub --help)
  [ -z "$sub" ] || grep -q "^\.SS $sub$" <<<"$text" || { echo "no subsection for: $sub"; missing=1; }
  for option in $(grep -oE -- '(^|[ ,])--?[a-z][a-z-]*' <<<"$help" | tr -d ' ,' | sort -u); do
    grep -qF -- "$option" <<<"$text" || { echo "chipbin ${sub:+$sub }$option is not in the man page"; missing=1; }
  done
done
if command -v groff >/dev/null; then
  warnings=$(zcat "$page" | groff -man -Tutf8 -ww -z 2>&1)
  [ -z "$warnings" ] || { echo "$warnings"; missing=1; }
fi
[ "$missing" -eq 0 ] && echo "the man page carries every subcommand and option of chipbin's help"
