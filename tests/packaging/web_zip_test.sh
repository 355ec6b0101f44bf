#!/usr/bin/env bash
# The web zip script: with no page folder it writes nothing (and removes an old zip); it refuses a
# folder that lacks a file of the page or whose morvane.wasm is no WebAssembly module; with a
# page, the zip holds the page's three files, the README and the license, in a folder named
# after the zip, and nothing else of the page folder.
# Usage: web_zip_test.sh WEB_ZIP_SCRIPT SOURCE_DIR
set -euo pipefail
script=$1
source=$2
# shellcheck source=SCRIPTDIR/checks.sh
source "$(dirname "$0")/checks.sh"

zip_of() {
  cmake -D PAGE_DIR="$1" -D README="$source/README.md" -D LICENSE="$source/LICENSE" \
    -D ZIP="$tmp/out/morvane-1.00-web.zip" -P "$script" >"$tmp/log" 2>&1
}
zip=$tmp/out/morvane-1.00-web.zip
mkdir -p "$tmp/out" "$tmp/page"
echo '<!doctype html><title>Morvane</title>' >"$tmp/page/index.html"
echo 'var Module = {};' >"$tmp/page/morvane.js"
printf '\0asm\1\0\0\0' >"$tmp/page/morvane.wasm"
echo 'left over from another build' >"$tmp/page/stray.txt"

if ! zip_of "$tmp/page"; then
  fail "no zip of a page:"
  cat "$tmp/log" >&2
elif [ "$(cmake -E tar tf "$zip" | sort | tr '\n' ' ')" != \
  "morvane-1.00-web/ morvane-1.00-web/LICENSE morvane-1.00-web/README.md morvane-1.00-web/index.html morvane-1.00-web/morvane.js morvane-1.00-web/morvane.wasm " ]; then
  fail "the zip holds: $(cmake -E tar tf "$zip" | tr '\n' ' ')"
else
  mkdir "$tmp/unpacked" && (cd "$tmp/unpacked" && cmake -E tar xf "$zip")
  for name in index.html morvane.js morvane.wasm; do
    cmp -s "$tmp/page/$name" "$tmp/unpacked/morvane-1.00-web/$name" || fail "$name changed"
  done
  cmp -s "$source/LICENSE" "$tmp/unpacked/morvane-1.00-web/LICENSE" || fail "the license changed"
fi
[ "$(ls "$tmp/out")" = morvane-1.00-web.zip ] ||
  fail "left beside the zip: $(find "$tmp/out" -mindepth 1 -printf '%f ')"

printf 'MZ\0\0' >"$tmp/page/morvane.wasm"
if zip_of "$tmp/page"; then
  fail "zipped a page whose morvane.wasm is no WebAssembly module"
fi
rm "$tmp/page/morvane.wasm"
if zip_of "$tmp/page"; then
  fail "zipped a page without morvane.wasm"
fi

zip_of "$tmp/missing" || { fail "failed without a page"; cat "$tmp/log" >&2; }
[ ! -e "$zip" ] || fail "a zip is left without a page"

finish
echo "web zip: made from a built page only"
