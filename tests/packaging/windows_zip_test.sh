#!/usr/bin/env bash
# The Windows zip script: with no Windows program it writes nothing (and removes an old zip);
# it refuses a program that is not 32-bit x86; with one, the zip holds the program, the README
# and the license, in a folder named after the zip. The programs are minimal PE headers.
# Usage: windows_zip_test.sh WINDOWS_ZIP_SCRIPT SOURCE_DIR
set -euo pipefail
script=$1
source=$2
# shellcheck source=SCRIPTDIR/checks.sh
source "$(dirname "$0")/checks.sh"
# shellcheck source=SCRIPTDIR/pe_program.sh
source "$(dirname "$0")/pe_program.sh"

# Any fixed time: the web zip's test checks what zip_folder does with it.
export SOURCE_DATE_EPOCH=1700000000
zip_of() {
  cmake -D PROGRAM="$1" -D README="$source/README.md" -D LICENSE="$source/LICENSE" \
    -D ZIP="$tmp/out/morvane-1.00-windows-x86.zip" -P "$script" >"$tmp/log" 2>&1
}
zip=$tmp/out/morvane-1.00-windows-x86.zip
mkdir -p "$tmp/out"

pe_program '\x4c\x01' "$tmp/morvane.exe"
pe_program '\x64\x86' "$tmp/morvane64.exe"

if ! zip_of "$tmp/morvane.exe"; then
  fail "no zip of a 32-bit program:"
  cat "$tmp/log" >&2
elif [ "$(cmake -E tar tf "$zip" | sort | tr '\n' ' ')" != \
  "morvane-1.00-windows-x86/ morvane-1.00-windows-x86/LICENSE.txt morvane-1.00-windows-x86/README.md morvane-1.00-windows-x86/morvane.exe " ]; then
  fail "the zip holds: $(cmake -E tar tf "$zip" | tr '\n' ' ')"
else
  mkdir "$tmp/unpacked" && (cd "$tmp/unpacked" && cmake -E tar xf "$zip")
  unpacked=$tmp/unpacked/morvane-1.00-windows-x86
  cmp -s "$tmp/morvane.exe" "$unpacked/morvane.exe" || fail "the program changed"
  cmp -s "$source/LICENSE" "$unpacked/LICENSE.txt" || fail "the license changed"
  cmp -s "$source/README.md" "$unpacked/README.md" || fail "the README changed"
fi
[ "$(ls "$tmp/out")" = morvane-1.00-windows-x86.zip ] ||
  fail "left beside the zip: $(find "$tmp/out" -mindepth 1 -printf '%f ')"

if zip_of "$tmp/morvane64.exe"; then
  fail "zipped a 64-bit program"
fi
if zip_of "$source/README.md"; then
  fail "zipped a file that is no program"
fi

zip_of "$tmp/missing.exe" || { fail "failed without a program"; cat "$tmp/log" >&2; }
[ ! -e "$zip" ] || fail "a zip is left without a program"

finish
echo "windows zip: made from a 32-bit program only"
