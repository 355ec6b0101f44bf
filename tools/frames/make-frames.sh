#!/usr/bin/env bash
# Regenerates the frame set from its source: builds the frame tools, renders the 24 poses of
# mechanism.pov at the frame size and at twice it, encodes them into
# assets/frames/frame00.jpg .. frame23.jpg and assets/frames/2x/frame00.jpg .. frame23.jpg, for
# screens of twice the density, and lays the first set out on docs/contact-sheet.png. The same
# source and tools give byte-identical files.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
tools_src="$repo/tools/frames"
build="$repo/build-frames"
render="$build/render"
frames="$repo/assets/frames"
double_frames="$frames/2x"
frame_count=24

"$repo/tools/install-deps.sh" build frames

cmake -S "$tools_src" -B "$build/tools" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build/tools" --parallel >/dev/null

rm -rf "$render"
mkdir -p "$render" "$frames" "$double_frames"
for ((frame = 0; frame < frame_count; frame++)); do
  "$build/tools/crank_pose" "$frame" >"$render/pose$(printf %02d "$frame").inc"
done

# One single-threaded render per core: multi-threaded POV-Ray is not guaranteed to give the
# same bytes twice. Each job is a frame and the size to render it at, the double-size ones first,
# as they take four times as long: the cores then finish together.
render_started=$SECONDS
# shellcheck disable=SC2016  # $1 .. $3 belong to the inner shell
{
  seq -f '%02g-2x +W2048 +H1536' 0 $((frame_count - 1))
  seq -f '%02g' 0 $((frame_count - 1))
} | xargs -P "$(nproc)" -L1 sh -c '
  render=$1 tools_src=$2 job=$3
  shift 3
  cd "$render" && povray "$tools_src/render.ini" "+L$tools_src" "$@" +HIpose${job%-2x}.inc \
    +Oframe$job.ppm 2>render$job.log || { cat render$job.log >&2; exit 255; }' sh "$render" \
  "$tools_src"
echo "make-frames: rendered $frame_count frames at two sizes in $((SECONDS - render_started)) s"

for ((frame = 0; frame < frame_count; frame++)); do
  name=frame$(printf %02d "$frame")
  "$build/tools/encode_frame" "$render/$name.ppm" "$frames/$name.jpg" \
    "$render/$name-2x.ppm" "$double_frames/$name.jpg"
done

# Thumbnails of the encoded frames, as the viewer shows them, labelled with their index.
labelled=()
for ((frame = 0; frame < frame_count; frame++)); do
  labelled+=(-label "$frame" "$frames/frame$(printf %02d "$frame").jpg")
done
mkdir -p "$repo/docs"
montage "${labelled[@]}" -tile 6x4 -geometry 192x144+4+4 -background black -fill white \
  -pointsize 14 -strip -define png:exclude-chunks=date,time "$repo/docs/contact-sheet.png"
echo "make-frames: wrote $frames/frame00.jpg .. frame$((frame_count - 1)).jpg, the same in" \
  "$double_frames and docs/contact-sheet.png"
