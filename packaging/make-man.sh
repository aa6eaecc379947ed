#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Writes the man page chipbin.1 from the help texts of the built chipbin, so that the two never differ:
# "chipbin --help" gives the name, synopsis, options and the closing sections (exit status, files,
# examples), each "chipbin SUBCOMMAND --help" one subsection of SUBCOMMANDS.
# Usage: make-man.sh CHIPBIN OUTPUT VERSION
set -euo pipefail
chipbin=$1 out=$2 version=$3

# Turns one help text into roff. Mode "main" makes sections of its headings, mode "sub" makes a subsection
# titled $name. Items are lines indented by two spaces with two or more spaces between term and text;
# deeper indented lines continue the text; the lines under "Examples:" stay as they are.
to_roff() {
  awk -v mode="$1" -v name="${2:-}" -v desc="$3" '
    function esc(s) { gsub(/\\/, "\\e", s); return s }
    function line_out(s) { s = esc(s); gsub(/-/, "\\-", s); if (s ~ /^[.\047]/) s = "\\&" s; print s }
    function term_out(s) { s = esc(s); gsub(/-/, "\\-", s); return s }
    function flush_item() {
      if (term != "") { print ".TP"; print "\\fB" term_out(term) "\\fR"; if (text != "") line_out(text) }
      term = ""; text = ""
    }
    function end_block() { flush_item(); if (verbatim) { print ".fi"; print ".RE" } verbatim = 0; para = 0 }
    NR == 1 && mode == "main" { split($0, part, " - "); print ".SH NAME"; print part[1] " \\- " esc(part[2]); next }
    NR == 1 && mode == "sub" { print ".SS " name; print ".PP"; line_out($0); next }
    /^Usage: / {
      end_block(); sub(/^Usage: /, "")
      if (mode == "main") print ".SH SYNOPSIS"; else print ".PP"
      print ".B " esc($0)
      if (mode == "main") { print ".SH DESCRIPTION"; print ".PP"; print desc }
      next
    }
    /^[A-Z][A-Za-z ]*:$/ {
      end_block(); heading = substr($0, 1, length($0) - 1)
      if (mode != "sub") {
        h = toupper(heading); if (h == "POSITIONALS") h = "ARGUMENTS"; print ".SH " h
      } else { print ".PP"; print "\\fI" heading ":\\fR" }
      if (heading == "Examples") { verbatim = 1; print ".RS"; print ".nf" }
      next
    }
    /^$/ { if (!verbatim) flush_item(); para = 0; next }
    /^[^ ]/ {
      if (verbatim || term != "") end_block()
      if (!para) print ".PP"
      para = 1; line_out($0); next
    }
    verbatim { sub(/^  /, ""); line_out($0); next }
    /^  [^ ]/ {
      flush_item(); body = substr($0, 3)
      if (match(body, /   *[^ ]/)) {
        term = substr(body, 1, RSTART - 1); text = substr(body, RSTART + RLENGTH - 1)
      } else { term = body; text = "" }
      next
    }
    /^    / { sub(/^ +/, ""); text = text == "" ? $0 : text " " $0; next }
    END { end_block() }
' desc="$3"
}

main_help=$("$chipbin" --help)
description="chipbin reads a device programmer catalogue (CHIP.BIN) through the same core as the desktop program \
devicelist: its header counts and load check, its records one by one, and the device list as the program shows \
it. It also reads the program's WinHelp device help file."
subcommands=$(printf '%s\n' "$main_help" | awk '/^Subcommands:$/ { on = 1; next } on && /^  [a-z]/ { print $1; next } on { on = 0 }')
{
  printf '.TH CHIPBIN 1 "" "chipbin %s" "User Commands"\n' "$version"
  printf '.nh\n'
  # The main help up to its list of subcommands, then one subsection per subcommand, then the closing
  # sections that follow the list.
  printf '%s\n' "$main_help" | awk '/^Subcommands:$/ { exit } { print }' | to_roff main "" "$description"
  printf '.SH SUBCOMMANDS\n'
  for sub in $subcommands; do
    "$chipbin" "$sub" --help | to_roff sub "$sub" ""
  done
  printf '%s\n' "$main_help" | awk '/^Subcommands:$/ { s = 1 } s && /^$/ { t = 1 } t { print }' | to_roff tail "" ""
  printf '.SH SEE ALSO\n.BR devicelist (1)\n'
} >"$out.tmp"
mv "$out.tmp" "$out"
