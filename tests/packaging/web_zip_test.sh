#!/usr/bin/env bash
# The web zip script: with no page folder it writes nothing (and removes an old zip); it refuses a
# folder without index.html, without a .wasm, or with a .wasm that is no WebAssembly module; with
# a page, the zip holds every file of the page folder whatever its names and subfolders, the
# README and the license, in a folder named after the zip. The zip is the same bytes whoever
# makes it and whenever: entries in name order, each dated SOURCE_DATE_EPOCH, its mode 644 or 755.
# Usage: web_zip_test.sh WEB_ZIP_SCRIPT SOURCE_DIR
set -euo pipefail
script=$1
source=$2
# shellcheck source=SCRIPTDIR/checks.sh
source "$(dirname "$0")/checks.sh"

# 2023-11-14 22:13:20 UTC.
export SOURCE_DATE_EPOCH=1700000000
zip_of() {
  cmake -D PAGE_DIR="$1" -D README="$source/README.md" -D LICENSE="$source/LICENSE" \
    -D ZIP="$tmp/out/morvane-1.00-web.zip" -P "$script" >"$tmp/log" 2>&1
}
zip=$tmp/out/morvane-1.00-web.zip
mkdir -p "$tmp/out" "$tmp/page/icons"
echo '<!doctype html><title>Morvane</title>' >"$tmp/page/index.html"
echo 'var Module = {};' >"$tmp/page/morvane.3f2a9c.js"
printf '\0asm\1\0\0\0' >"$tmp/page/morvane.5b1e07.wasm"
echo '{"name": "Morvane"}' >"$tmp/page/manifest.webmanifest"
printf '\x89PNG' >"$tmp/page/icons/morvane-192.png"
page_files="icons/morvane-192.png index.html manifest.webmanifest morvane.3f2a9c.js morvane.5b1e07.wasm"

if ! zip_of "$tmp/page"; then
  fail "no zip of a page:"
  cat "$tmp/log" >&2
else
  listing=$(cmake -E tar tf "$zip" | tr '\n' ' ')
  [ "$listing" = "morvane-1.00-web/ morvane-1.00-web/LICENSE morvane-1.00-web/README.md \
morvane-1.00-web/icons/ morvane-1.00-web/icons/morvane-192.png morvane-1.00-web/index.html \
morvane-1.00-web/manifest.webmanifest morvane-1.00-web/morvane.3f2a9c.js \
morvane-1.00-web/morvane.5b1e07.wasm " ] || fail "the zip holds, in this order: $listing"
  mkdir "$tmp/unpacked" && (cd "$tmp/unpacked" && cmake -E tar xf "$zip")
  for name in $page_files; do
    cmp -s "$tmp/page/$name" "$tmp/unpacked/morvane-1.00-web/$name" || fail "$name changed"
  done
  cmp -s "$source/LICENSE" "$tmp/unpacked/morvane-1.00-web/LICENSE" || fail "the license changed"
  # zipinfo's columns: mode, version, system, size, flags, method, date, time, name.
  dates=$(zipinfo -T "$zip" | awk '$3 == "unx" { print $1, $7 }' | sort -u | tr '\n' ' ')
  [ "$dates" = "-rw-r--r-- 20231114.221320 drwxr-xr-x 20231114.221320 " ] ||
    fail "the entries' modes and times are not 644 or 755 at SOURCE_DATE_EPOCH: $dates"
fi
[ "$(ls "$tmp/out")" = morvane-1.00-web.zip ] ||
  fail "left beside the zip: $(find "$tmp/out" -mindepth 1 -printf '%f ')"

# Another maker: other file times and modes, another umask and time zone.
cp "$zip" "$tmp/first.zip"
touch -d '2001-02-03 04:05:06' "$tmp/page/index.html" "$tmp/page/icons"
chmod 664 "$tmp/page/morvane.3f2a9c.js"
if ! (umask 002 && TZ=Pacific/Auckland zip_of "$tmp/page"); then
  fail "no second zip of the page:"
  cat "$tmp/log" >&2
fi
cmp "$tmp/first.zip" "$zip" >&2 || fail "the same page made another time gave another zip"

if SOURCE_DATE_EPOCH='' zip_of "$tmp/page"; then
  fail "zipped a page without SOURCE_DATE_EPOCH"
fi

printf 'MZ\0\0' >"$tmp/page/morvane.5b1e07.wasm"
if zip_of "$tmp/page"; then
  fail "zipped a page whose .wasm is no WebAssembly module"
fi
rm "$tmp/page/morvane.5b1e07.wasm"
if zip_of "$tmp/page"; then
  fail "zipped a page without a .wasm"
fi
printf '\0asm\1\0\0\0' >"$tmp/page/morvane.5b1e07.wasm"
rm "$tmp/page/index.html"
if zip_of "$tmp/page"; then
  fail "zipped a page without index.html"
fi

zip_of "$tmp/missing" || { fail "failed without a page"; cat "$tmp/log" >&2; }
[ ! -e "$zip" ] || fail "a zip is left without a page"

finish
echo "web zip: every file of a built page, the same bytes each time"
