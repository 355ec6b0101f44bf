#!/usr/bin/env bash
# Builds the fuzzer of the input handlers with clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer into build-fuzz/, and runs it for the given number of seconds
# (default 600). The corpus it grows stays in build-fuzz/corpus for the next run; an input that
# breaks the motion state or crashes is kept in build-fuzz/crashes/ and replayed by passing its
# file to build-fuzz/tests/fuzz/input_sequence_fuzzer.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-600}

tools/install-deps.sh build fuzz
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMORVANE_BUILD_TESTS=OFF -DMORVANE_SANITIZE=ON -DMORVANE_BUILD_FUZZ=ON >/dev/null
cmake --build build-fuzz -j2 --target input_sequence_fuzzer
mkdir -p build-fuzz/corpus build-fuzz/crashes
build-fuzz/tests/fuzz/input_sequence_fuzzer -max_total_time="$seconds" -print_final_stats=1 \
  -artifact_prefix=build-fuzz/crashes/ build-fuzz/corpus
