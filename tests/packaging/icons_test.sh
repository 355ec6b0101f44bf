#!/usr/bin/env bash
# The committed icons are what the icon tool makes from the frames today (so a changed frame or
# tool cannot leave them stale), at every size, and the .ico holds all of those sizes.
# Usage: icons_test.sh SOURCE_DIR
set -euo pipefail
source=$1
# shellcheck source=SCRIPTDIR/checks.sh
source "$(dirname "$0")/checks.sh"
sizes=(16 24 32 48 64 128 256)

"$source/tools/icons/make-icons.sh" "$tmp" >/dev/null
committed=$(find "$source/assets/icons" -type f -printf '%f\n' | sort | tr '\n' ' ')
made=$(find "$tmp" -type f -printf '%f\n' | sort | tr '\n' ' ')
[ "$committed" = "$made" ] || fail "assets/icons holds '$committed', the tool makes '$made'"
# Compared by what they show, each picture of the .ico too: ImageMagick packs the same pixels
# differently from one release to the next (Debian's security update of December 2026 writes the
# .ico's 256-pixel picture as a bitmap, where it wrote a PNG), and the pixels are what must not go
# stale. The sizes are checked below.
same_pixels() {
  [ "$(compare -metric AE "$1" "$2" null: 2>&1)" = 0 ]
}
for file in "$tmp"/*; do
  committed_file=$source/assets/icons/$(basename "$file")
  pictures=$(identify -format '%p ' "$file")
  [ "$(identify -format '%p ' "$committed_file")" = "$pictures" ] ||
    fail "assets/icons/$(basename "$file") does not hold as many pictures as the tool makes"
  for picture in $pictures; do
    same_pixels "$file[$picture]" "$committed_file[$picture]" ||
      fail "assets/icons/$(basename "$file") is not what tools/icons/make-icons.sh makes"
  done
done

for size in "${sizes[@]}" 192 512; do
  [ "$(identify -format '%m %wx%h' "$source/assets/icons/morvane-$size.png")" = "PNG ${size}x$size" ] ||
    fail "morvane-$size.png is $(identify -format '%m %wx%h' "$source/assets/icons/morvane-$size.png")"
done
in_ico=$(identify -format '%wx%h ' "$source/assets/icons/morvane.ico")
wanted=$(for size in "${sizes[@]}"; do printf '%sx%s ' "$size" "$size"; done)
[ "$in_ico" = "$wanted" ] || fail "morvane.ico holds $in_ico, not $wanted"

[ "$(identify -format '%m %wx%h' "$source/assets/icons/morvane-maskable-512.png")" = "PNG 512x512" ] ||
  fail "morvane-maskable-512.png is not a 512 pixel PNG"

finish
echo "icons: ${sizes[*]} 192 512 pixels, the maskable one and the .ico, as the tool makes them"
