#!/usr/bin/env bash
# Rebuilds this commit as someone checking a download would, twice: each time in a fresh clone,
# under folders whose paths differ in length, with another umask and time zone, runs make
# windows, make web and make package (the Debian packages of every architecture among them), then
# has compare-builds.sh compare everything they made.
# Each clone takes SOURCE_DATE_EPOCH from its own last commit, as make package does by default.
# Uncommitted changes are not built. On a difference the clones stay for a look.
# Usage: check-reproducible.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(git -C "$here" rev-parse --show-toplevel)
commit=$(git -C "$root" rev-parse HEAD)
if [ -n "$(git -C "$root" status --porcelain --untracked-files=no)" ]; then
  echo "check-reproducible: uncommitted changes are left out; building $commit" >&2
fi
unset SOURCE_DATE_EPOCH
# The outer make's flags (a -j above all) would let make package start before make windows ends.
unset MAKEFLAGS MAKELEVEL MFLAGS

work=$(mktemp -d)
first=$work/a
second=$work/rebuilt/in/a/folder/of/another/length/b

# build DIR UMASK TZ: the clone and the build, both under that umask and time zone.
build() {
  local dir=$1
  echo "check-reproducible: building $commit in $dir" >&2
  mkdir -p "$dir"
  if ! (umask "$2" && export TZ=$3 &&
    git clone -q --no-checkout "$root" "$dir" && git -C "$dir" checkout -q --detach "$commit" &&
    cd "$dir" && make windows && make web && make package) >"$dir.log" 2>&1; then
    tail -n 40 "$dir.log" >&2
    echo "check-reproducible: the build in $dir failed; its log: $dir.log" >&2
    exit 1
  fi
}
build "$first" 022 UTC
build "$second" 002 America/St_Johns

if "$here/compare-builds.sh" "$first" "$second"; then
  rm -rf "$work"
else
  echo "check-reproducible: the two builds are in $first and $second" >&2
  exit 1
fi
