# What the Windows benchmark scripts share, sourced by them: the Windows builds of the benchmark's
# own programs, and the Wine loader, wineserver and prefix of each architecture.
#   i686:   /usr/lib/wine/wine (package wine32:i386), a WINEARCH=win32 prefix
#   x86_64: /usr/lib/wine/wine64, a win64 prefix

wine_dir=/usr/lib/wine
# Debian's own wineserver script picks the 64-bit server when both are there; it serves 32-bit
# programs as well.
wineserver=$wine_dir/wineserver64
[ -x "$wineserver" ] || wineserver=$wine_dir/wineserver32
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

wine_loader() {
  case "$1" in
    i686) echo "$wine_dir/wine" ;;
    x86_64) echo "$wine_dir/wine64" ;;
  esac
}

# Prints why the programs of architecture $1 cannot run on this machine; nothing if they can.
why_wine_cannot_run() {
  local loader output
  loader=$(wine_loader "$1")
  if [ ! -x "$loader" ]; then
    echo "no $loader (tools/install-deps.sh windows-test installs it)"
  elif ! output=$("$loader" --version 2>&1); then
    if [ "$1" = i686 ]; then
      echo "this kernel does not run 32-bit x86 code: ${output##*: }"
    else
      echo "$loader does not run: $output"
    fi
  fi
}

# Builds the floor and the pace probe for architecture $1 into build-windows/bench-$1.
build_windows_bench() {
  local build=build-windows/bench-$1
  cmake --no-warn-unused-cli -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="cmake/toolchains/mingw-w64-$1.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DMORVANE_BUILD_BENCH=ON >/dev/null
  cmake --build "$build" -j"$(nproc)" --target morvane_floor_windows morvane_pace_windows >/dev/null
}

# Makes a new prefix for architecture $1, its screens at $2 dots per inch if given (LogPixels;
# 96, scale 1, if not), and prints its path. Takes 10 to 20 s. Nothing from the network: Mono and
# Gecko are left out.
make_wine_prefix() {
  local prefix winearch=win64
  [ "$1" = i686 ] && winearch=win32
  prefix=$(mktemp -d "/tmp/morvane-bench-wine-$1-XXXXXX")
  DISPLAY="" WAYLAND_DISPLAY="" WINEARCH=$winearch WINEPREFIX=$prefix \
    "$(wine_loader "$1")" wineboot --init >/dev/null 2>&1
  if [ -n "${2:-}" ]; then
    DISPLAY="" WAYLAND_DISPLAY="" WINEARCH=$winearch WINEPREFIX=$prefix "$(wine_loader "$1")" \
      reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$2" /f >/dev/null 2>&1
  fi
  # wineboot returns before the prefix is written out; the server's end means it is.
  WINEPREFIX=$prefix "$wineserver" --wait
  echo "$prefix"
}

remove_wine_prefix() {
  [ -d "$1" ] || return 0
  WINEPREFIX=$1 "$wineserver" --kill 2>/dev/null || true
  WINEPREFIX=$1 "$wineserver" --wait 2>/dev/null || true
  rm -rf "$1"
}
