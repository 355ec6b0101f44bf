#!/usr/bin/env bash
# Builds the pace probe of the Windows program for 64 bits and runs it under Wine on a private
# Xvfb, in a Wine prefix of its own that it removes afterwards. Takes about a minute and a half.
# Prints the probe's table; reports, never fails on a figure.
set -euo pipefail
cd "$(dirname "$0")/../.."

tools/install-deps.sh build windows
build=build-windows/bench-x86_64
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DMORVANE_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target morvane_pace_windows

wine64=/usr/lib/wine/wine64
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
WINEPREFIX=$(mktemp -d /tmp/morvane-wine-XXXXXX)
xvfb_pid=""
cleanup() {
  "$(dirname "$wine64")/wineserver64" --kill 2>/dev/null || true
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT

echo "bench: making a Wine prefix" >&2
DISPLAY="" "$wine64" wineboot --init
"$(dirname "$wine64")/wineserver64" --wait

exec {display_fd}<> <(:)
Xvfb -displayfd "$display_fd" -screen 0 1280x1024x24 -nolisten tcp 2>/dev/null &
xvfb_pid=$!
read -r -u "$display_fd" display_number
echo "bench: pace of the main loop in the Windows window (about a minute)" >&2
DISPLAY=":$display_number" "$wine64" "$build/bench/windows/morvane_pace_windows.exe"
