#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Every source file of ours names its licence in its first lines, as an SPDX line in the file's own comment
# syntax: "SPDX-License-Identifier: GPL-3.0-or-later" (the AppStream metadata: CC0-1.0). Data (catalogues,
# help files, pictures), documentation, the licence and the Debian files that cannot hold a comment are not
# source files here.
# Usage: scripts/licence-headers.sh [--add]   (checks and names the files without the line; exit 1 when
#        any; --add writes the line into them)
set -euo pipefail
cd "$(dirname "$0")/.."
add=0
[ "${1:-}" = --add ] && add=1

# The line a file takes, in its comment syntax; empty for a file that is not a source file of ours.
line_for() {
  local f=$1 id=GPL-3.0-or-later
  case "$f" in
    packaging/*.metainfo.xml) echo "<!-- SPDX-License-Identifier: CC0-1.0 -->" ;;
    *.cpp | *.h | *.rc | *.rc.in) echo "// SPDX-License-Identifier: $id" ;;
    *.nsi | *.nsh) echo "; SPDX-License-Identifier: $id" ;;
    *.svg | *.xml) echo "<!-- SPDX-License-Identifier: $id -->" ;;
    *.1) echo ".\\\" SPDX-License-Identifier: $id" ;;
    tests/corpus/* | docs/* | *.md | *.png | LICENSE | debian/changelog | debian/copyright | debian/source/*) ;;
    *.sh | *.cmake | */CMakeLists.txt | CMakeLists.txt | *.install | *.supp | *.desktop | .gitignore | \
      .clang-format | .ci/run | debian/rules | debian/control | debian/tests/*)
      echo "# SPDX-License-Identifier: $id" ;;
  esac
}

missing=()
while IFS= read -r -d '' f; do
  [ -f "$f" ] && [ ! -L "$f" ] || continue
  line=$(line_for "$f")
  [ -n "$line" ] || continue
  head -n 3 "$f" | grep -qF "SPDX-License-Identifier:" && continue
  missing+=("$f")
  [ "$add" -eq 1 ] || continue
  # After a "#!" line or an XML declaration, else first.
  first=$(head -n 1 "$f")
  if [[ "$first" == '#!'* || "$first" == '<?xml'* ]]; then
    { printf '%s\n%s\n' "$first" "$line"; tail -n +2 "$f"; } >"$f.spdx"
  else
    { printf '%s\n' "$line"; cat "$f"; } >"$f.spdx"
  fi
  chmod --reference="$f" "$f.spdx"
  mv "$f.spdx" "$f"
done < <(if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z --cached --others --exclude-standard
else
  find . -type f -not -path './.git/*' -not -path './build*' -not -path './obj-*' -not -path './debian/.debhelper/*' \
    -printf '%P\0'
fi)

if [ ${#missing[@]} -eq 0 ]; then
  echo "every source file names its licence"
  exit 0
fi
if [ "$add" -eq 1 ]; then
  echo "licence line added to ${#missing[@]} files"
  exit 0
fi
printf 'no SPDX-License-Identifier line in the first lines of: %s\n' "${missing[@]}"
exit 1
