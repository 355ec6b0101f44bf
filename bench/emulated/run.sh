#!/usr/bin/env bash
# Cross-builds the arm64 program and the floor program in release mode into build-bench-arm/,
# builds the driver for this machine into build-bench/, measures both under qemu's user-mode
# emulator, prints the table of ratios and keeps it, with the machine it ran on, in the ARM
# section of bench/RESULTS.md; bench/README.md tells how to read it. Takes about three minutes;
# reports, never fails on a figure.
set -euo pipefail
cd "$(dirname "$0")/../.."

arch=arm64
tools/install-deps.sh build bench arm
cmake -S . -B "build-bench-arm/$arch" -DCMAKE_BUILD_TYPE=Release -DMORVANE_BUILD_BENCH=ON \
  -DMORVANE_BUILD_TESTS=OFF -DCMAKE_TOOLCHAIN_FILE="cmake/toolchains/debian-$arch.cmake" >/dev/null
cmake --build "build-bench-arm/$arch" -j"$(nproc)" --target morvane morvane_floor
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DMORVANE_BUILD_BENCH=ON \
  -DMORVANE_BUILD_TESTS=OFF >/dev/null
cmake --build build-bench -j"$(nproc)" --target morvane_emulated_bench
emulator=$(sed -n 's/^CMAKE_CROSSCOMPILING_EMULATOR:FILEPATH=//p' "build-bench-arm/$arch/CMakeCache.txt")

echo "bench: the $arch program against the floor under $(basename "$emulator") (about three minutes)" >&2
table=$(build-bench/bench/morvane_emulated_bench "$emulator" "build-bench-arm/$arch/morvane" \
  "build-bench-arm/$arch/bench/morvane_floor" assets/frames)

{
  echo "## The arm64 program under emulation (make bench-arm)"
  echo
  echo "$(bench/ran-on.sh "$($emulator --version | head -n 1)")"
  echo
  echo "$table"
} | bench/write-results.sh arm
echo "$table"
