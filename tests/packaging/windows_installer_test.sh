#!/usr/bin/env bash
# The Windows installer script and what it writes, read with msitools: with no Windows program it
# writes nothing (and removes an old installer); it refuses a file that is no x86 or x86-64
# program; the package names the product, its version, maker, fixed upgrade code and icon, and
# installs for the user alone by default; it holds the program, the README and the license byte
# for byte, and the icon; its summary is dated SOURCE_DATE_EPOCH; the same inputs give the same
# bytes in any time zone, and the winget manifests carry the installer's checksum and codes. The
# programs are minimal PE headers.
# Usage: windows_installer_test.sh SOURCE_DIR VERSION
set -euo pipefail
source=$1
version=$2
# shellcheck source=SCRIPTDIR/checks.sh
source "$(dirname "$0")/checks.sh"
# shellcheck source=SCRIPTDIR/pe_program.sh
source "$(dirname "$0")/pe_program.sh"
pe_program '\x4c\x01' "$tmp/morvane.exe"
pe_program '\x64\x86' "$tmp/morvane64.exe"

# 2023-11-14 22:13:20 UTC.
export SOURCE_DATE_EPOCH=1700000000
msi_of() { # msi_of PROGRAM MSI
  cmake -D PROGRAM="$1" -D README="$source/README.md" -D LICENSE="$source/LICENSE" \
    -D ICON="$source/assets/icons/morvane.ico" -D VERSION="$version" -D MSI="$2" \
    -P "$source/packaging/windows-installer.cmake" >"$tmp/log" 2>&1
}
mkdir -p "$tmp/out"
msi=$tmp/out/morvane-$version-windows-x86.msi

if ! msi_of "$tmp/morvane.exe" "$msi"; then
  cat "$tmp/log" >&2
  fail "no installer of a 32-bit program"
  finish
fi
[ "$(ls "$tmp/out")" = "$(basename "$msi")" ] ||
  fail "left beside the installer: $(find "$tmp/out" -mindepth 1 -printf '%f ')"

property() { msiinfo export "$msi" Property | tr -d '\r' | awk -F'\t' -v p="$1" '$1 == p { print $2 }'; }
[ "$(property ProductName)" = Morvane ] || fail "ProductName is '$(property ProductName)'"
[ "$(property ProductVersion)" = "$version" ] || fail "ProductVersion is '$(property ProductVersion)'"
[ "$(property Manufacturer)" = "The Morvane developers" ] || fail "Manufacturer is '$(property Manufacturer)'"
[ "$(property UpgradeCode)" = "{2F5E70F1-D2D7-46E3-991A-5062F21F9E05}" ] ||
  fail "UpgradeCode is '$(property UpgradeCode)': every version must have the same"
[ "$(property ARPPRODUCTICON)" = morvane.ico ] || fail "ARPPRODUCTICON is '$(property ARPPRODUCTICON)'"
# For the user alone unless ALLUSERS=1 is given.
[ -z "$(property ALLUSERS)" ] || fail "ALLUSERS is '$(property ALLUSERS)' by default"

suminfo=$(TZ=UTC msiinfo suminfo "$msi")
summary() { awk -F': ' -v f="$1" '$1 == f { print $2 }' <<<"$suminfo"; }
[ "$(summary Template)" = "Intel;1033" ] || fail "the 32-bit package's platform is '$(summary Template)'"
[ "$(summary Author)" = "The Morvane developers" ] || fail "the summary's author is '$(summary Author)'"
# Compressed (2) and installable without administrator rights (8).
[ "$(summary Source)" = "10 (a)" ] || fail "the word count is '$(summary Source)'"
for field in Created "Last saved"; do
  [ "$(TZ=UTC date -d "$(summary "$field")" +%s 2>/dev/null)" = "$SOURCE_DATE_EPOCH" ] ||
    fail "$field is '$(summary "$field")', not SOURCE_DATE_EPOCH"
done
[ "$(msiinfo export "$msi" Registry | awk -F'\t' 'NR > 3 { print $2 }' | sort -u)" = -1 ] ||
  fail "registry values not in HKMU (-1): $(msiinfo export "$msi" Registry | tail -n +4)"
msiinfo export "$msi" Condition | grep -qP '^DesktopShortcut\t1\tDESKTOP_SHORTCUT\r?$' ||
  fail "no condition for the desktop shortcut"

(cd "$tmp" && msiinfo extract "$msi" Icon.morvane.ico >icon.ico)
cmp -s "$source/assets/icons/morvane.ico" "$tmp/icon.ico" || fail "the icon is not morvane.ico"
mkdir "$tmp/files"
msiextract -C "$tmp/files" "$msi" >/dev/null
found=$(find "$tmp/files" -type f -printf '%f\n' | LC_ALL=C sort | tr '\n' ' ')
[ "$found" = "LICENSE.txt README.md morvane.exe " ] || fail "the installer holds: $found"
exe=$(find "$tmp/files" -name morvane.exe)
cmp -s "$tmp/morvane.exe" "$exe" || fail "the program changed"
cmp -s "$source/README.md" "$(dirname "$exe")/README.md" || fail "the README changed"
cmp -s "$source/LICENSE" "$(dirname "$exe")/LICENSE.txt" || fail "the license changed"

# The same bytes again, in another time zone; another program: another package code.
cp "$msi" "$tmp/first.msi"
TZ=America/St_Johns msi_of "$tmp/morvane.exe" "$msi" || fail "the second build failed"
cmp "$tmp/first.msi" "$msi" >&2 || fail "two builds of the same inputs differ"
code=$(property ProductCode)
package_code=$(summary "Revision number (UUID)")

msi_of "$tmp/morvane64.exe" "$msi" || { cat "$tmp/log" >&2; fail "no installer of a 64-bit program"; }
suminfo=$(TZ=UTC msiinfo suminfo "$msi")
[ "$(summary Template)" = "x64;1033" ] || fail "the 64-bit package's platform is '$(summary Template)'"
[ "$(summary "Revision number (UUID)")" != "$package_code" ] || fail "two packages share a package code"
[ "$(property ProductCode)" != "$code" ] || fail "the 32-bit and 64-bit products share a product code"

# The winget manifests of the first installer.
cmake -D MSI="$tmp/first.msi" -D VERSION="$version" -D RELEASE_DATE=2023-11-14 \
  -D DOWNLOAD_URL=https://morvane.example/download/"$version" -D OUT_DIR="$tmp/winget" \
  -P "$source/packaging/winget-manifests.cmake" >"$tmp/log" 2>&1 || { cat "$tmp/log" >&2; fail "no manifests"; }
manifests=$tmp/winget/manifests/m/Morvane/Morvane/$version
installer=$manifests/Morvane.Morvane.installer.yaml
found=$(find "$manifests" -type f -printf '%f\n' 2>/dev/null | LC_ALL=C sort | tr '\n' ' ')
[ "$found" = "Morvane.Morvane.installer.yaml Morvane.Morvane.locale.en-US.yaml Morvane.Morvane.yaml " ] ||
  fail "the manifests are: $found"
sha=$(sha256sum "$tmp/first.msi" | cut -d' ' -f1)
grep -qx "    InstallerSha256: ${sha^^}" "$installer" || fail "the manifest's checksum is not the installer's"
grep -qx "ProductCode: \"$code\"" "$installer" || fail "the manifest's product code is not $code"
grep -qx "    InstallerUrl: https://morvane.example/download/$version/first.msi" "$installer" ||
  fail "the manifest's address is $(grep InstallerUrl "$installer")"
! grep -rq '@' "$manifests" || fail "a placeholder is left: $(grep -r '@' "$manifests")"

if msi_of "$source/README.md" "$msi"; then
  fail "made an installer of a file that is no program"
fi
msi_of "$tmp/missing.exe" "$msi" || { fail "failed without a program"; cat "$tmp/log" >&2; }
[ ! -e "$msi" ] || fail "an installer is left without a program"

finish
echo "windows installer: the program, README and license for the user alone, the same bytes each time"
