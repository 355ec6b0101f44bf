#!/usr/bin/env bash
# Runs the tests that read a screen or drive a browser, the window tests of the Linux program, the
# Windows programs under Wine and the web page's, REPEATS times each, while a build of the program
# in another folder keeps both cores busy, as on a machine shared with other work. Any failure
# stops the run: it is a test that fails while the program is right, or a fault of the program.
# Usage: tools/stress/run-stress.sh [REPEATS]   (after make test, whose build/ it uses)
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
repeats=${1:-3}
[ -f "$repo/build/CTestTestfile.cmake" ] || {
  echo "run-stress: no tests in $repo/build: make test first" >&2
  exit 1
}

load=$(mktemp -d)
trap 'kill "$builder" 2>/dev/null || true; wait; rm -rf "$load"' EXIT
git clone -q "$repo" "$load/tree"
cmake -S "$load/tree" -B "$load/build" -DMORVANE_BUILD_TESTS=OFF >/dev/null
# Built again and again from nothing, with as many jobs as there are cores.
(while true; do
  cmake --build "$load/build" --target clean >/dev/null
  cmake --build "$load/build" -j "$(nproc)" >/dev/null 2>&1
done) &
builder=$!

start=$(date +%s)
# The tests labelled "screen": those of the Linux program's windows, the Windows programs under
# Wine (the 32-bit one in its virtual machine where it needs one) and the web page.
ctest --test-dir "$repo/build" --output-on-failure -j "$(nproc)" --repeat "until-fail:$repeats" \
  -L '^screen$'
echo "run-stress: every group passed $repeats times in $(( $(date +%s) - start )) s beside a build" \
  "(load average now $(cut -d' ' -f1-3 /proc/loadavg))"
