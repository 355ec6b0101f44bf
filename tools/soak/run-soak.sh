#!/usr/bin/env bash
# Builds the release program and the soak driver into build-soak/ and runs the program under Xvfb
# at the fastest pace for the given number of seconds (default 600; 86400 is a day), with random
# input every few seconds. Fails if the memory of the program or of the X server grows after the
# first minute, or if the program stops answering Esc. Every second's sample is kept in
# build-soak/soak-samples.csv.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-600}

tools/install-deps.sh build test
cmake -S . -B build-soak -DCMAKE_BUILD_TYPE=Release -DMORVANE_BUILD_TESTS=OFF \
  -DMORVANE_BUILD_SOAK=ON >/dev/null
cmake --build build-soak -j2
build-soak/tools/soak/morvane_soak build-soak/morvane assets/frames "$seconds" \
  build-soak/soak-samples.csv
