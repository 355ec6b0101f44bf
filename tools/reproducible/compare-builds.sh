#!/usr/bin/env bash
# Compares what two builds of one commit made, byte for byte: the Debian packages, the zips, the
# Windows installer and its winget manifests, their SHA256SUMS, both Windows programs and every
# file of the web page. Names each artefact that differs, missing from one build or made by only
# one, with the first byte that differs; then diffoscope, where installed, shows the first
# difference in detail. Ends on a line that counts the artefacts alike and those not; status 1 on
# any difference.
# Usage: compare-builds.sh FIRST_SOURCE_TREE SECOND_SOURCE_TREE
set -euo pipefail
first=$1
second=$2

# The artefacts of one tree, by path in it.
artefacts() {
  (cd "$1" && {
    find build-package -maxdepth 1 -type f \( -name '*.deb' -o -name '*.zip' -o -name '*.msi' -o -name SHA256SUMS \)
    [ ! -d build-package/winget ] || find build-package/winget -type f
    find build-windows -mindepth 2 -maxdepth 2 -name morvane.exe
    find build-web -type f
  } 2>/dev/null | LC_ALL=C sort)
}

same=0
differences=0
differs() {
  echo "check-reproducible: $*" >&2
  differences=$((differences + 1))
}

# What every build makes: comparing two builds that both lack it would prove nothing.
for pattern in 'build-package/*_amd64.deb' 'build-package/*_arm64.deb' 'build-package/*_armhf.deb' \
  'build-package/*-windows-x86.zip' 'build-package/*-windows-x86.msi' \
  'build-package/*-web.zip' \
  build-package/SHA256SUMS build-windows/i686/morvane.exe build-windows/x86_64/morvane.exe \
  build-web/index.html 'build-web/*.wasm'; do
  compgen -G "$first/$pattern" >/dev/null || differs "the first build made no $pattern"
done

while read -r path; do
  [ -n "$path" ] || continue
  if [ ! -e "$first/$path" ]; then
    differs "$path: made by the second build only"
  elif [ ! -e "$second/$path" ]; then
    differs "$path: made by the first build only"
  elif ! where=$(cmp -- "$first/$path" "$second/$path" 2>&1); then
    differs "$path differs: ${where#*differ: }"
    # The checksums differ whenever a package does: the package is what to look into.
    [ "$path" = build-package/SHA256SUMS ] || first_different=${first_different:-$path}
  else
    same=$((same + 1))
  fi
done < <(LC_ALL=C sort -u <(artefacts "$first") <(artefacts "$second"))

if [ -n "${first_different:-}" ] && command -v diffoscope >/dev/null; then
  diffoscope -- "$first/$first_different" "$second/$first_different" >&2 || true
fi
# Each artefact counts as a test: passed when both builds made it the same.
echo "artefacts: $same passed, $differences failed"
[ "$differences" -eq 0 ]
