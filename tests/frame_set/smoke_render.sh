#!/usr/bin/env bash
# Renders one pose of the scene at 64 x 48, as make-frames.sh renders the frame set (the pose
# header, render.ini, the scene directory on the include path, POV-Ray's standard includes), and
# checks that of the committed frames scaled down to that size, it is nearest to its own. A
# missing piece of the frame toolchain, or a scene that no longer draws the frames, shows here
# in seconds.
# Usage: smoke_render.sh CRANK_POSE FRAME_TOOLS_DIR FRAMES_DIR
set -euo pipefail
crank_pose=$1
tools=$2
frames=$3
frame=05
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

"$crank_pose" "$frame" >"$tmp/pose$frame.inc"
if ! (cd "$tmp" && povray "$tools/render.ini" "+L$tools" "+HIpose$frame.inc" +W64 +H48 \
  "+Osmoke$frame.ppm" 2>render.log); then
  cat "$tmp/render.log" >&2
  echo "FAIL: POV-Ray could not render the scene" >&2
  exit 1
fi

size=$(identify -format '%wx%h' "$tmp/smoke$frame.ppm")
[ "$size" = 64x48 ] || { echo "FAIL: the render is $size" >&2; exit 1; }
# Root-mean-square difference from each committed frame, 0 (same) to 1. At this size the render
# lies about 0.03 from its own frame and 0.04 or more from its neighbours.
nearest=
nearest_difference=2
for committed in "$frames"/frame??.jpg; do
  convert "$committed" -resize 64x48 "$tmp/committed.ppm"
  difference=$(compare -metric RMSE "$tmp/smoke$frame.ppm" "$tmp/committed.ppm" null: 2>&1 |
    sed 's/.*(\(.*\))/\1/' || true)
  if awk -v d="$difference" -v n="$nearest_difference" 'BEGIN { exit !(d < n) }'; then
    nearest=$(basename "$committed" .jpg)
    nearest_difference=$difference
  fi
done
echo "smoke render of frame $frame: nearest to $nearest, RMS difference $nearest_difference"
[ "$nearest" = "frame$frame" ] || { echo "FAIL: the render is nearest to $nearest" >&2; exit 1; }
