#!/usr/bin/env bash
# Makes the program's icon from a frame of the animation: a square crop around the crank, its
# bearing and the start of the rod, which still reads at 16 pixels, scaled to every size the
# desktop and Windows ask for. Writes morvane-<size>.png and morvane.ico (the desktop's sizes),
# the two sizes that phones install a web app with, and a maskable icon for launchers that cut
# icons to a shape of their own, into the given directory (default assets/icons/). The same frame
# gives byte-identical files.
# Usage: tools/icons/make-icons.sh [OUTPUT_DIR]
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
out=${1:-$repo/assets/icons}
frame=$repo/assets/frames/frame02.jpg
crop=560x560+30+90
sizes=(16 24 32 48 64 128 256)
# An .ico holds 256 pixels at most; these are for the web app's manifest.
app_sizes=(192 512)

"$repo/tools/install-deps.sh" icons

# Writes the crop at SIZE pixels to FILE, after any further OPTIONS.
# Usage: crop_at SIZE FILE [OPTIONS...]
crop_at() {
  local size=$1 file=$2
  shift 2
  # A light unsharp mask keeps the edges of the crank and rod crisp after the reduction.
  convert "$frame" -crop "$crop" +repage -filter Lanczos -resize "${size}x${size}" \
    -unsharp 0x0.75+0.75+0.008 "$@" -strip -define png:exclude-chunks=date,time "$file"
}

mkdir -p "$out"
pngs=()
for size in "${sizes[@]}"; do
  crop_at "$size" "$out/morvane-$size.png"
  pngs+=("$out/morvane-$size.png")
done
convert "${pngs[@]}" "$out/morvane.ico"
for size in "${app_sizes[@]}"; do
  crop_at "$size" "$out/morvane-$size.png"
done
# A launcher may keep only the circle of 80 % of the width in the middle: the crank and its
# bearing, in the middle of the crop, go inside it on the frames' own black.
crop_at 384 "$out/morvane-maskable-512.png" -background black -gravity center -extent 512x512
echo "make-icons: wrote ${sizes[*]} ${app_sizes[*]} pixel icons, a maskable one and morvane.ico to $out"
