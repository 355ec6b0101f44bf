#!/usr/bin/env bash
# Builds the pace probe of the Windows program for both architectures and runs each under Wine
# (the 32-bit one under 32-bit Wine) on a private Xvfb, in a Wine prefix of its own that it
# removes afterwards. Takes about a minute per architecture. Prints the probe's tables; reports,
# never fails on a figure. `make bench-windows` runs the same probe as part of its table.
set -euo pipefail
cd "$(dirname "$0")/../.."
source bench/windows/wine.sh

tools/install-deps.sh build windows windows-test

prefixes=()
xvfb_pid=""
cleanup() {
  for prefix in "${prefixes[@]}"; do remove_wine_prefix "$prefix"; done
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT

exec {display_fd}<> <(:)
Xvfb -displayfd "$display_fd" -screen 0 1280x1024x24 -nolisten tcp 2>/dev/null &
xvfb_pid=$!
read -r -u "$display_fd" display_number

for arch in i686 x86_64; do
  reason=$(why_wine_cannot_run "$arch")
  if [ -n "$reason" ]; then
    echo "bench: $arch not measured: $reason"
    continue
  fi
  build_windows_bench "$arch"
  echo "bench: making a Wine prefix for $arch" >&2
  prefix=$(make_wine_prefix "$arch")
  prefixes+=("$prefix")
  echo "bench: pace of the main loop in the Windows window, $arch (about a minute)" >&2
  echo "$arch:"
  DISPLAY=":$display_number" WINEPREFIX=$prefix "$(wine_loader "$arch")" \
    "build-windows/bench-$arch/bench/windows/morvane_pace_windows.exe"
done
