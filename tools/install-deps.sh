#!/usr/bin/env bash
# Installs the Debian packages a task needs, and only those that are missing.
# Usage: tools/install-deps.sh GROUP...   (groups: build test bench frames icons package screenshot fuzz
#        windows windows-test web arm)
set -euo pipefail

packages_for() {
  case "$1" in
    build) echo cmake make g++ pkg-config libx11-dev libxext-dev libxrandr-dev libxrender-dev libturbojpeg0-dev libpng-dev \
      libwayland-dev wayland-protocols libxkbcommon-dev libdecor-0-dev ;;
    windows) echo cmake make g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix ;;
    windows-test) echo python3 python3-pefile wine64 wine32:i386 xvfb openbox qemu-system-x86 busybox-static e2fsprogs ;;
    # g++: the web and ARM builds write what their pages take from the program's headers with a
    # program built for this machine (src/shared_values/).
    web) echo cmake make g++ emscripten terser esbuild brotli chromium chromium-driver firefox-esr webkit2gtk-driver xvfb openbox python3 python3-selenium python3-websocket python3-pil ;;
    # kwin-wayland: the Wayland window at a fractional scale, which sway 1.7 does not offer; it
    # composites with Mesa's software OpenGL, is driven through its fake input
    # (plasma-wayland-protocols) and read through its screenshots on a session bus of its own.
    test) echo libgtest-dev xvfb libx11-dev libxtst-dev libxdamage-dev strace socat x11-utils libpng-dev weston xwayland \
      sway wtype jq libdecor-0-plugin-1-cairo kwin-wayland plasma-wayland-protocols libdbus-1-dev dbus-daemon dbus-bin \
      libegl-mesa0 libgl1-mesa-dri ;;
    bench) echo libbenchmark-dev mpv feh xdotool xvfb libx11-dev libxtst-dev sway jq ;;
    frames) echo povray povray-includes libjpeg62-turbo-dev imagemagick ;;
    icons) echo imagemagick ;;
    package) echo desktop-file-utils appstream mandoc lintian dpkg-dev file strip-nondeterminism unzip wixl msitools \
      python3-gi gir1.2-libmsi-1.0 ;;
    screenshot) echo xvfb openbox x11-utils xdotool imagemagick ;;
    fuzz) echo clang libclang-rt-14-dev ;;
    # Debian's cross compilers, each architecture's libraries beside this machine's (multiarch),
    # and the emulator that runs the programs made with them.
    arm) echo cmake make g++ g++-aarch64-linux-gnu g++-arm-linux-gnueabihf qemu-user-static
      for arch in arm64 armhf; do
        for pkg in pkgconf libstdc++6 libx11-dev libxext-dev libxrandr-dev libxrender-dev libturbojpeg0-dev libpng-dev \
          libwayland-dev libxkbcommon-dev libdecor-0-dev libgtest-dev libdecor-0-plugin-1-cairo; do
          echo "$pkg:$arch"
        done
      done ;;
    *) echo "install-deps: unknown group '$1'" >&2; exit 2 ;;
  esac
}

wanted=()
for group in "$@"; do
  for pkg in $(packages_for "$group"); do wanted+=("$pkg"); done
done

# Whether PACKAGE[:ARCH] is installed for ARCH, by default this machine's. With a package installed
# for several architectures (libx11-dev and libx11-dev:arm64), dpkg-query lists each.
native=$(dpkg --print-architecture)
installed() {
  local name=${1%%:*} arch=${1#*:}
  [ "$arch" != "$1" ] || arch=$native
  dpkg-query -W -f='${Status} ${Architecture}\n' "$name" 2>/dev/null |
    grep -qE "^install ok installed ($arch|all)$"
}

missing=()
for pkg in "${wanted[@]}"; do
  installed "$pkg" || missing+=("$pkg")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
# Packages of another architecture (wine32:i386) need that architecture known to dpkg; the
# update below then fetches its lists.
for pkg in "${missing[@]}"; do
  arch=${pkg#*:}
  if [ "$arch" != "$pkg" ] && [ "$arch" != "$(dpkg --print-architecture)" ] &&
    ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
    $sudo dpkg --add-architecture "$arch"
  fi
done
echo "install-deps: installing ${missing[*]}" >&2
$sudo apt-get -o DPkg::Lock::Timeout=900 update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
