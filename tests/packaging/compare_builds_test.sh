#!/usr/bin/env bash
# The comparison behind make check-reproducible, on two made-up build trees: it passes two trees
# with the same artefacts, and fails, naming the artefact, when one byte of one differs, when a
# build made a file the other did not, or when both lack an artefact that every build makes.
# Usage: compare_builds_test.sh COMPARE_BUILDS_SCRIPT
set -euo pipefail
script=$1
# shellcheck source=SCRIPTDIR/checks.sh
source "$(dirname "$0")/checks.sh"

tree() {
  mkdir -p "$1/build-package" "$1/build-windows/i686" "$1/build-windows/x86_64" "$1/build-web/icons"
  for arch in amd64 arm64 armhf; do echo "deb $arch" >"$1/build-package/morvane_1.00_$arch.deb"; done
  echo zip >"$1/build-package/morvane-1.00-windows-x86.zip"
  echo msi >"$1/build-package/morvane-1.00-windows-x86.msi"
  mkdir -p "$1/build-package/winget/manifests"
  echo yaml >"$1/build-package/winget/manifests/Morvane.Morvane.yaml"
  echo zip >"$1/build-package/morvane-1.00-web.zip"
  echo sums >"$1/build-package/SHA256SUMS"
  echo exe >"$1/build-windows/i686/morvane.exe"
  echo exe64 >"$1/build-windows/x86_64/morvane.exe"
  echo html >"$1/build-web/index.html"
  echo wasm >"$1/build-web/morvane.5b1e07.wasm"
  echo png >"$1/build-web/icons/morvane-192.png"
  # Build files that are no artefact.
  mkdir -p "$1/build-package/_CPack_Packages"
  date +%N >"$1/build-package/_CPack_Packages/log"
  date +%N >"$1/build-windows/i686/CMakeCache.txt"
}
compare() { "$script" "$tmp/a" "$tmp/b" >"$tmp/log" 2>&1; }
tree "$tmp/a"
tree "$tmp/b"

compare || { fail "two trees of the same artefacts differ:"; cat "$tmp/log" >&2; }

# expect_difference WHAT PATH: the comparison fails and names PATH.
expect_difference() {
  if compare; then
    fail "passed $1"
  elif ! grep -qF "$2" "$tmp/log"; then
    fail "did not name $2 for $1:"
    cat "$tmp/log" >&2
  fi
}

printf 'exf' >"$tmp/b/build-windows/i686/morvane.exe"
expect_difference "two programs that differ in one byte" "build-windows/i686/morvane.exe differs: byte 3"
cp "$tmp/a/build-windows/i686/morvane.exe" "$tmp/b/build-windows/i686/"

echo icon >"$tmp/b/build-web/icons/morvane-512.png"
expect_difference "a page file made by one build only" build-web/icons/morvane-512.png
rm "$tmp/b/build-web/icons/morvane-512.png"

echo other >"$tmp/a/build-package/SHA256SUMS"
expect_difference "checksums that differ" build-package/SHA256SUMS
cp "$tmp/b/build-package/SHA256SUMS" "$tmp/a/build-package/"

echo other >"$tmp/b/build-package/winget/manifests/Morvane.Morvane.yaml"
expect_difference "winget manifests that differ" build-package/winget/manifests/Morvane.Morvane.yaml
cp "$tmp/a/build-package/winget/manifests/Morvane.Morvane.yaml" "$tmp/b/build-package/winget/manifests/"

rm "$tmp/a/build-package/morvane-1.00-web.zip" "$tmp/b/build-package/morvane-1.00-web.zip"
expect_difference "two builds without the web zip" "build-package/*-web.zip"

rm "$tmp/a/build-package/morvane_1.00_armhf.deb" "$tmp/b/build-package/morvane_1.00_armhf.deb"
expect_difference "two builds without the armhf package" "build-package/*_armhf.deb"

finish
echo "compare builds: passes the same artefacts, names each one that differs"
