#!/usr/bin/env bash
# Puts standard input in bench/RESULTS.md as its section NAME: the lines between
# "<!-- NAME results -->" and "<!-- end of NAME results -->" are replaced, or the section is added
# at the end. Each benchmark keeps its own section and leaves the others as they are.
# Usage: bench/write-results.sh NAME <section
set -euo pipefail
cd "$(dirname "$0")"

begin="<!-- $1 results -->"
end="<!-- end of $1 results -->"
section=$(mktemp)
trap 'rm -f "$section"' EXIT
{
  echo "$begin"
  cat
  echo "$end"
} >"$section"

[ -f RESULTS.md ] || printf '# Benchmark results\n' >RESULTS.md
if grep -qxF "$begin" RESULTS.md && grep -qxF "$end" RESULTS.md; then
  awk -v begin="$begin" -v end="$end" -v section="$section" '
    $0 == begin { while ((getline line < section) > 0) print line; skipping = 1; next }
    $0 == end { skipping = 0; next }
    !skipping { print }
  ' RESULTS.md >RESULTS.md.new
else
  { cat RESULTS.md; echo; cat "$section"; } >RESULTS.md.new
fi
mv RESULTS.md.new RESULTS.md
