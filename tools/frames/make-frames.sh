#!/usr/bin/env bash
# Regenerates the frame set from its source: builds the frame tools, renders the 24 poses of
# mechanism.pov, encodes them into assets/frames/frame00.jpg .. frame23.jpg and lays them out
# on docs/contact-sheet.png. The same source and tools give byte-identical files.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
tools_src="$repo/tools/frames"
build="$repo/build-frames"
render="$build/render"
frames="$repo/assets/frames"
frame_count=24

"$repo/tools/install-deps.sh" build frames

cmake -S "$tools_src" -B "$build/tools" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build/tools" --parallel >/dev/null

rm -rf "$render"
mkdir -p "$render" "$frames"
for ((frame = 0; frame < frame_count; frame++)); do
  "$build/tools/crank_pose" "$frame" >"$render/pose$(printf %02d "$frame").inc"
done

# One single-threaded render per core: multi-threaded POV-Ray is not guaranteed to give the
# same bytes twice.
render_started=$SECONDS
# shellcheck disable=SC2016  # $1 belongs to the inner shell
seq -f %02g 0 $((frame_count - 1)) | xargs -P "$(nproc)" -I{} sh -c '
  cd "$1" && povray "$2/render.ini" "+L$2" +HIpose{}.inc +Oframe{}.ppm 2>render{}.log ||
    { cat render{}.log >&2; exit 255; }' sh "$render" "$tools_src"
echo "make-frames: rendered $frame_count frames in $((SECONDS - render_started)) s"

for ((frame = 0; frame < frame_count; frame++)); do
  name=frame$(printf %02d "$frame")
  "$build/tools/encode_frame" "$render/$name.ppm" "$frames/$name.jpg"
done

# Thumbnails of the encoded frames, as the viewer shows them, labelled with their index.
labelled=()
for ((frame = 0; frame < frame_count; frame++)); do
  labelled+=(-label "$frame" "$frames/frame$(printf %02d "$frame").jpg")
done
mkdir -p "$repo/docs"
montage "${labelled[@]}" -tile 6x4 -geometry 192x144+4+4 -background black -fill white \
  -pointsize 14 -strip -define png:exclude-chunks=date,time "$repo/docs/contact-sheet.png"
echo "make-frames: wrote $frames/frame00.jpg .. frame$((frame_count - 1)).jpg and docs/contact-sheet.png"
