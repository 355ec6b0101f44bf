#!/usr/bin/env bash
# Measures both Windows programs (build-windows/i686 under 32-bit Wine, build-windows/x86_64 under
# wine64) against the floor Windows program of the same architecture, on one Xvfb with openbox
# and one warm Wine prefix per architecture; prints one table and keeps it, with the machine and
# commit it ran on, in the Windows section of bench/RESULTS.md; bench/README.md tells how to read
# it. An architecture this machine cannot run is reported as not measured, with the reason.
# Takes about fifteen minutes per architecture; reports, never fails on a figure.
set -euo pipefail
cd "$(dirname "$0")/../.."
source bench/windows/wine.sh

tools/install-deps.sh build bench windows windows-test
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DMORVANE_BUILD_BENCH=ON \
  -DMORVANE_BUILD_TESTS=OFF >/dev/null
cmake --build build-bench -j"$(nproc)" --target morvane_windows_bench >/dev/null

prefixes=()
trap 'for prefix in "${prefixes[@]}"; do remove_wine_prefix "$prefix"; done' EXIT
architectures=()
for arch in i686 x86_64; do
  reason=$(why_wine_cannot_run "$arch")
  if [ -n "$reason" ]; then
    echo "bench: $arch not measured: $reason" >&2
    architectures+=(--skip "$arch" "$reason")
    continue
  fi
  [ -f "build-windows/$arch/morvane.exe" ] || {
    echo "bench: no build-windows/$arch/morvane.exe: run make windows first" >&2
    exit 1
  }
  build_windows_bench "$arch"
  echo "bench: making two Wine prefixes for $arch, the second at twice the density" >&2
  prefix=$(make_wine_prefix "$arch")
  dense_prefix=$(make_wine_prefix "$arch" 192)
  prefixes+=("$prefix" "$dense_prefix")
  architectures+=(--arch "$arch" "$(wine_loader "$arch")" "$wineserver" "$prefix" "$dense_prefix"
    "$PWD/build-windows/$arch/morvane.exe"
    "$PWD/build-windows/bench-$arch/bench/windows/morvane_floor_windows.exe"
    "$PWD/build-windows/bench-$arch/bench/windows/morvane_pace_windows.exe")
done

echo "bench: the Windows programs under Wine on Xvfb with openbox" >&2
table=$(build-bench/bench/morvane_windows_bench assets/frames "${architectures[@]}")

{
  echo "## The Windows programs under Wine (make bench-windows)"
  echo
  bench/ran-on.sh "$(/usr/lib/wine/wine64 --version 2>/dev/null || echo 'Wine')" \
    -- "load average at the end $(cut -d ' ' -f 1-3 /proc/loadavg)"
  echo
  echo "$table"
} | bench/write-results.sh windows
echo "$table"
