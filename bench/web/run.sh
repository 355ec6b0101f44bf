#!/usr/bin/env bash
# Measures the browser program that `make web` built in build-web/ in headless Chromium against
# floor pages, and its pace in Firefox and WebKitGTK too; prints one table and puts it in the
# browser part of bench/RESULTS.md, keeping the rest. Takes about 24 minutes; reports, never
# fails on a figure. bench/README.md tells how to read it.
set -euo pipefail
cd "$(dirname "$0")/../.."

tools/install-deps.sh web
if [ ! -f build-web/index.html ]; then
  echo "bench-web: build-web/index.html is missing: run make web first" >&2
  exit 1
fi
# Debian's Python, which has Debian's Selenium, whatever python3 comes first on PATH.
section=$(mktemp)
trap 'rm -f "$section"' EXIT
/usr/bin/python3 -B bench/web/bench_web.py build-web assets/frames "$section"
bench/write-results.sh web <"$section"
