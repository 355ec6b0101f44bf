#!/usr/bin/env bash
# Takes docs/screenshot.png: the real window with its caption, framed by a window manager.
# Starts its own Xvfb and openbox, runs the program, waits at the start-up pace (one frame every
# five seconds) for frame 2, captures the window's frame, quits the program with Esc and ends the
# X server and window manager.
# Usage: tools/screenshot/take-screenshot.sh [PROGRAM]   (default: build/morvane)
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
program=${1:-$repo/build/morvane}
out=$repo/docs/screenshot.png

"$repo/tools/install-deps.sh" screenshot

display_number=90
while [ -e "/tmp/.X$display_number-lock" ]; do
  display_number=$((display_number + 1))
done
export DISPLAY=:$display_number

pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true; wait' EXIT
Xvfb "$DISPLAY" -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
tries=0
until xwininfo -root >/dev/null 2>&1; do
  tries=$((tries + 1))
  [ "$tries" -lt 50 ] || { echo "take-screenshot: Xvfb did not start" >&2; exit 1; }
  sleep 0.1
done
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 1
"$program" &
program_pid=$!

client=$(timeout 20 xdotool search --sync --name 'ESC to Quit' | head -1)
# Frame 0 shows for a moment, frame 1 for five seconds, then frame 2.
sleep 7
frame=$(xwininfo -children -id "$client" | sed -n 's/.*Parent window id: \(0x[0-9a-f]*\).*/\1/p')
import -window "$frame" -strip -define png:exclude-chunks=date,time "$out"
echo "take-screenshot: wrote $out ($(identify -format '%wx%h' "$out"))"
# Esc ends the program in the event pass after the current pause, before the X server goes.
xdotool windowactivate --sync "$client" key Escape
wait "$program_pid"
