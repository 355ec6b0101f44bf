#!/usr/bin/env bash
# Builds the Debian package from the build tree with CPack, as `make package` does, and checks
# it: its name and control fields, every time in it SOURCE_DATE_EPOCH and its files in name
# order, dependencies computed from the program (its run-time libraries and nothing else, no
# development package), the same files as `cmake --install` plus Debian's copyright and
# changelog, no lintian errors, dependencies that apt resolves, a package that dpkg installs
# into an empty tree with every file it carries, and a program that runs, under EMULATOR when
# given (a cross build's).
# Usage: debian_package_test.sh BUILD_DIR VERSION ARCH [EMULATOR]
set -euo pipefail
build=$1
version=$2
arch=$3
emulator=${4:-}
# shellcheck source=SCRIPTDIR/checks.sh
source "$(dirname "$0")/checks.sh"

# 2023-11-14 22:13:20 UTC.
export SOURCE_DATE_EPOCH=1700000000
# Under make package's umask, which gives the package's folders their modes.
(umask 022 && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/cpack") >"$tmp/cpack.log" 2>&1 ||
  { cat "$tmp/cpack.log" >&2; exit 1; }
deb=$tmp/cpack/morvane_${version}_${arch}.deb
[ -f "$deb" ] || { ls "$tmp/cpack" >&2; echo "FAIL: no $(basename "$deb")" >&2; exit 1; }

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = morvane ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)'"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is '$(field Architecture)'"
case "$(field Section)" in graphics | education) ;; *) fail "Section is '$(field Section)'" ;; esac
field Maintainer | grep -qE '^[^<]+ <[^@ ]+@[^> ]+>$' || fail "Maintainer is '$(field Maintainer)'"
[ "$(field Description | wc -l)" -ge 3 ] || fail "the description has no long part"

# Reproducible: every time in the package, of its ar members and of both tar's entries, is
# SOURCE_DATE_EPOCH, and the files are in name order (the control part's two, control and
# md5sums, come in CPack's own fixed order).
ar_dates=$(TZ=UTC ar tv "$deb" | awk '{ print $4, $5, $6, $7 }' | sort -u)
[ "$ar_dates" = "Nov 14 22:13 2023" ] || fail "the ar members are dated $(tr '\n' ' ' <<<"$ar_dates")"
for part in ctrl fsys; do
  dpkg-deb "--$part-tarfile" "$deb" | tar -tv --full-time --utc >"$tmp/$part.list"
  dates=$(awk '{ print $4, $5 }' "$tmp/$part.list" | sort -u)
  [ "$dates" = "2023-11-14 22:13:20" ] || fail "the $part tar's entries are dated $(tr '\n' ' ' <<<"$dates")"
done
awk '{ print $6 }' "$tmp/fsys.list" | LC_ALL=C sort -c || fail "the package's files are out of order"

dpkg-deb -x "$deb" "$tmp/package"
program=$tmp/package/usr/bin/morvane

# Dependencies: exactly the packages that hold the libraries the program links, so the list is
# computed from the binary and names no build-time package.
depends=$(field Depends | tr ',' '\n' | sed 's/(.*)//; s/[[:space:]]//g' | sort -u)
linked=$(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
[ -n "$linked" ] || fail "the packaged program links no library"
# The package holding a library of the architecture, in its multiarch folder under the path the
# dpkg database knows it by (with or without the merged /usr).
multiarch=$(dpkg-architecture -a "$arch" -qDEB_HOST_MULTIARCH 2>/dev/null)
owner_of() {
  for candidate in "/lib/$multiarch/$1" "/usr/lib/$multiarch/$1"; do
    if dpkg -S "$candidate" 2>/dev/null | cut -d: -f1; then
      return
    fi
  done
  echo "no package holds $1" >&2
}
owners=$(for library in $linked; do owner_of "$library"; done | sort -u)
if [ "$depends" != "$owners" ]; then
  fail "Depends is not the set of packages of the linked libraries"
  diff <(echo "$owners") <(echo "$depends") >&2 || true
fi
grep -qx libturbojpeg0 <<<"$depends" || fail "no dependency on libturbojpeg0"
for p in libx11-6 libxext6 libxrandr2 libxrender1 libwayland-client0 libxkbcommon0 libdecor-0-0; do grep -qx "$p" <<<"$depends" || fail "no dependency on $p"; done
! grep -q "^libsdl" <<<"$depends" || fail "depends on SDL"
if grep -- '-dev$' <<<"$depends" >&2; then
  fail "depends on a development package"
fi

# The same files as the installed tree under /usr, with the manual page compressed, plus the
# copyright and changelog Debian asks for.
DESTDIR=$tmp/installed cmake --install "$build" --prefix /usr >/dev/null
expected=$( (cd "$tmp/installed" && find . -type f | sed 's|/man1/morvane\.1$|/man1/morvane.1.gz|'
  echo ./usr/share/doc/morvane/copyright
  echo ./usr/share/doc/morvane/changelog.gz) | sort)
packaged=$(cd "$tmp/package" && find . -type f | sort)
if [ "$expected" != "$packaged" ]; then
  fail "packaged files differ from the installed tree (< expected, > packaged):"
  diff <(echo "$expected") <(echo "$packaged") >&2 || true
fi
for file in $(cd "$tmp/installed" && find . -type f ! -path ./usr/bin/morvane ! -name '*.1'); do
  cmp -s "$tmp/installed/$file" "$tmp/package/$file" || fail "$file differs from the installed one"
done
zcat "$tmp/package/usr/share/man/man1/morvane.1.gz" | cmp -s - "$tmp/installed/usr/share/man/man1/morvane.1" ||
  fail "the packaged manual page differs from the installed one"
grep -q '^License: Expat$' "$tmp/package/usr/share/doc/morvane/copyright" ||
  fail "the copyright file names no license"

# lintian: errors fail the test; everything it says is shown.
if ! lintian --fail-on error --display-info "$deb" >"$tmp/lintian.log" 2>&1; then
  fail "lintian reports errors"
fi
grep -E '^[EWI]: ' "$tmp/lintian.log" >&2 || true

# apt resolves every dependency from this machine's Debian 12 archive, as it does where the
# package is installed with `apt install ./morvane_...deb`.
apt-get install --simulate -qq -o Debug::NoLocking=1 "$deb" >"$tmp/apt.log" 2>&1 ||
  { cat "$tmp/apt.log" >&2; fail "apt cannot resolve the package's dependencies"; }

# Installed by dpkg into an empty tree of its own (of this architecture, its dependencies left
# out): it carries every file of the package, each where the package puts it.
root=$tmp/root
mkdir -p "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/info"
touch "$root/var/lib/dpkg/status"
[ "$arch" = "$(dpkg --print-architecture)" ] || dpkg --root="$root" --add-architecture "$arch"
if dpkg --root="$root" --force-depends --force-not-root -i "$deb" >"$tmp/dpkg.log" 2>&1; then
  listed=$(dpkg --root="$root" -L morvane | sort)
  for file in $packaged; do
    grep -qx "${file#.}" <<<"$listed" || fail "dpkg does not list ${file#.} as installed"
    cmp -s "$tmp/package/$file" "$root/$file" || fail "${file#.} is not installed as packaged"
  done
else
  cat "$tmp/dpkg.log" >&2
  fail "dpkg does not install the package"
fi

printed=$(DISPLAY='' $emulator "$program" --version) || fail "the packaged morvane --version failed"
[ "$printed" = "morvane $version" ] || fail "the packaged morvane --version printed '$printed'"

finish
echo "debian package: $(basename "$deb"), depends on $(tr "\n" " " <<<"$depends")"
