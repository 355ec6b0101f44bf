#!/usr/bin/env bash
# `cmake --install` into a temporary DESTDIR, under the configured prefix and under another one
# given at install time: the tree holds exactly the program, its desktop entry, icons, AppStream
# metadata and manual page, each of them passes its format's checker, and they name each other
# consistently.
# Usage: install_tree_test.sh BUILD_DIR VERSION
set -euo pipefail
build=$1
version=$2
# shellcheck source=SCRIPTDIR/checks.sh
source "$(dirname "$0")/checks.sh"

expected_files() {
  local prefix=$1
  printf '%s\n' \
    "$prefix/bin/morvane" \
    "$prefix/share/applications/morvane.desktop" \
    "$prefix/share/metainfo/io.github.morvane.Morvane.metainfo.xml" \
    "$prefix/share/man/man1/morvane.1"
  for size in 16 24 32 48 64 128 256; do
    echo "$prefix/share/icons/hicolor/${size}x${size}/apps/morvane.png"
  done
}

# Installs under DESTDIR and checks the list of files; prints the installed prefix's path.
install_and_list() {
  local destdir=$1 prefix=$2
  shift 2
  DESTDIR=$destdir cmake --install "$build" "$@" >"$tmp/install.log" ||
    { cat "$tmp/install.log" >&2; exit 1; }
  if ! diff <(expected_files "$prefix" | sort) <(cd "$destdir" && find . -type f -o -type l |
    sed 's|^\.||' | sort) >"$tmp/diff"; then
    fail "installed files under $prefix differ from the expected (< expected, > installed):"
    cat "$tmp/diff" >&2
  fi
}

configured_prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
install_and_list "$tmp/configured" "$configured_prefix"
install_and_list "$tmp/root" /opt/morvane-test --prefix /opt/morvane-test
root=$tmp/root/opt/morvane-test

desktop=$root/share/applications/morvane.desktop
metainfo=$root/share/metainfo/io.github.morvane.Morvane.metainfo.xml
manual=$root/share/man/man1/morvane.1

# The desktop entry: valid (hints are advice, not faults) and pointing at what was installed.
if ! desktop-file-validate "$desktop" >"$tmp/desktop.log" 2>&1 ||
  grep -qE 'error|warning' "$tmp/desktop.log"; then
  fail "desktop-file-validate:"
  cat "$tmp/desktop.log" >&2
fi
entry() { sed -n "s/^$1=//p" "$desktop"; }
[ "$(entry Exec)" = morvane ] || fail "Exec is '$(entry Exec)'"
[ "$(entry Icon)" = morvane ] || fail "Icon is '$(entry Icon)'"
[ "$(entry Terminal)" = false ] || fail "Terminal is '$(entry Terminal)'"
[ "$(entry Categories)" = "Education;Science;" ] || fail "Categories are '$(entry Categories)'"
[ "$(entry StartupWMClass)" = Morvane ] || fail "StartupWMClass is '$(entry StartupWMClass)'"
[ "$(entry StartupNotify)" = false ] || fail "StartupNotify is '$(entry StartupNotify)'"
for key in Name GenericName Comment Keywords; do
  [ -n "$(entry "$key")" ] || fail "no $key in the desktop entry"
done

# AppStream metadata: valid, launching the desktop entry, providing the program, this release.
if ! appstreamcli validate --no-net "$metainfo" >"$tmp/appstream.log" 2>&1; then
  fail "appstreamcli validate:"
  cat "$tmp/appstream.log" >&2
fi
grep -q '<id>io.github.morvane.Morvane</id>' "$metainfo" || fail "metainfo id"
grep -q '<launchable type="desktop-id">morvane.desktop</launchable>' "$metainfo" ||
  fail "metainfo does not launch morvane.desktop"
grep -q '<binary>morvane</binary>' "$metainfo" || fail "metainfo does not provide the binary"
grep -q "<release version=\"$version\" date=\"[0-9-]*\"" "$metainfo" ||
  fail "metainfo has no release $version"
grep -q '<content_rating type="oars-1.1"' "$metainfo" || fail "metainfo has no content rating"

# The manual page: lint-clean, of this version, covering what the issue of a man page needs.
if ! mandoc -T lint -W warning "$manual" >"$tmp/mandoc.log" 2>&1; then
  fail "mandoc -T lint:"
  cat "$tmp/mandoc.log" >&2
fi
grep -q "^\.TH MORVANE 1 .* \"morvane $version\"" "$manual" || fail "manual page is not of $version"
for section in NAME SYNOPSIS DESCRIPTION OPTIONS KEYS POINTER PACE "EXIT STATUS"; do
  grep -q "^\.SH \"*$section\"*$" "$manual" || fail "manual page has no $section section"
done
for mode in "Speed mode" "Scrub mode"; do
  grep -q "$mode" "$manual" || fail "manual page does not explain $mode"
done

# Icons: PNGs of the size their directory names.
for size in 16 24 32 48 64 128 256; do
  icon=$root/share/icons/hicolor/${size}x${size}/apps/morvane.png
  file -b "$icon" | grep -q "^PNG image data, $size x $size," ||
    fail "icon ${size}x${size} is $(file -b "$icon")"
done

# The installed program answers --version without a display.
printed=$(DISPLAY='' "$root/bin/morvane" --version) || fail "installed morvane --version failed"
[ "$printed" = "morvane $version" ] || fail "installed morvane --version printed '$printed'"

finish
echo "install tree: $(expected_files /x | wc -l) files, all valid"
