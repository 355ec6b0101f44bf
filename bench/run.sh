#!/usr/bin/env bash
# Builds the program and the benchmark's own programs in release mode into build-bench/, runs the
# pace benchmark and then the program against its peers, prints one table and keeps it, with the
# machine it ran on, in the Linux section of bench/RESULTS.md; bench/README.md tells how to read
# it. Takes about ten minutes; reports, never fails on a figure.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh build bench
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DMORVANE_BUILD_BENCH=ON \
  -DMORVANE_BUILD_TESTS=OFF >/dev/null
cmake --build build-bench -j"$(nproc)"

echo "bench: pace of the main loop (about two minutes)" >&2
build-bench/bench/morvane_pace_bench --benchmark_repetitions=3 \
  --benchmark_out=build-bench/pace.csv --benchmark_out_format=csv >build-bench/pace.txt
echo "bench: program against its peers under Xvfb (about eight minutes)" >&2
table=$(build-bench/bench/morvane_bench build-bench/morvane build-bench/bench/morvane_floor \
  assets/frames build-bench/pace.csv)

echo "bench: the program on a screen of scale 2 against scale 1, on X11 and Wayland (about ten minutes)" >&2
scale_table=$(build-bench/bench/morvane_display_scale_bench build-bench/morvane assets/frames)

echo "bench: the program on Wayland and through XWayland in headless sway (about three minutes)" >&2
wayland_table=$(build-bench/bench/morvane_wayland_bench build-bench/morvane \
  build-bench/bench/morvane_wayland_floor assets/frames)

ran_on=$(bench/ran-on.sh)
{
  echo "## The Linux program (make bench)"
  echo
  echo "$ran_on"
  echo
  echo "$table"
} | bench/write-results.sh linux
{
  echo "## The Linux program at display scale 2 (make bench)"
  echo
  echo "$ran_on"
  echo
  echo "$scale_table"
} | bench/write-results.sh linux-scale
{
  echo "## The Linux program on Wayland (make bench)"
  echo
  echo "$ran_on The pass period is the main loop's, the same on every window system: see the"
  echo "pace rows above."
  echo
  echo "$wayland_table"
} | bench/write-results.sh wayland
echo "$table"
echo "$scale_table"
echo "$wayland_table"
