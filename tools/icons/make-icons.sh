#!/usr/bin/env bash
# Makes the program's icon from a frame of the animation: a square crop around the crank, its
# bearing and the start of the rod, which still reads at 16 pixels, scaled to every size the
# desktop and Windows ask for. Writes morvane-<size>.png and morvane.ico (all sizes) into the
# given directory (default assets/icons/). The same frame gives byte-identical files.
# Usage: tools/icons/make-icons.sh [OUTPUT_DIR]
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
out=${1:-$repo/assets/icons}
frame=$repo/assets/frames/frame02.jpg
crop=560x560+30+90
sizes=(16 24 32 48 64 128 256)

"$repo/tools/install-deps.sh" icons

mkdir -p "$out"
pngs=()
for size in "${sizes[@]}"; do
  png=$out/morvane-$size.png
  # A light unsharp mask keeps the edges of the crank and rod crisp after the reduction.
  convert "$frame" -crop "$crop" +repage -filter Lanczos -resize "${size}x${size}" \
    -unsharp 0x0.75+0.75+0.008 -strip -define png:exclude-chunks=date,time "$png"
  pngs+=("$png")
done
convert "${pngs[@]}" "$out/morvane.ico"
echo "make-icons: wrote ${sizes[*]} pixel icons and morvane.ico to $out"
