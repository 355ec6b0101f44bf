#!/usr/bin/env bash
# Makes or removes a Wine prefix that the window tests of one Windows program share.
# Usage: wine_prefix.sh create|remove PREFIX WINE ARCH [DPI]
# WINE is the launcher (/usr/lib/wine/wine or wine64), ARCH the prefix's architecture (win32 or
# win64), DPI the dots per inch of its screens (LogPixels; 96, scale 1, unless given). Making one
# takes 10 to 20 s, so a test run makes it once. Wine asks nothing and
# installs nothing from the network: WINEDLLOVERRIDES leaves out Mono and Gecko, and the menu
# entries that Wine would write into the user's own desktop menus, outside the prefix (in the
# emulated machine, making them took a fifth of the time a prefix takes). Where the kernel
# cannot run the launcher (a 32-bit one without IA-32 emulation) no prefix is made: the tests
# then skip, saying why.
set -euo pipefail

action=$1
export WINEPREFIX
WINEPREFIX=$(realpath -m "$2")
wine=$3
export WINEARCH=$4
dpi=${5:-}
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# Not the tests' displays: nothing Wine starts now must depend on a server a test stops.
unset DISPLAY WAYLAND_DISPLAY

case "$WINEARCH" in
  win32) wineserver=$(dirname "$wine")/wineserver32 ;;
  *) wineserver=$(dirname "$wine")/wineserver64 ;;
esac
[ -x "$wineserver" ] || wineserver=$(dirname "$wine")/wineserver

case "$action" in
  create)
    rm -rf "$WINEPREFIX"
    # Only the kernel's refusal of the file's format is a reason to make no prefix; a launcher
    # that starts and fails is a fault of the installation, and fails here.
    if ! said=$("$wine" --version 2>&1 >/dev/null); then
      if [[ $said == *"Exec format error"* ]]; then
        echo "wine_prefix.sh: this kernel does not run $wine; no $WINEARCH prefix" >&2
        exit 0
      fi
      echo "wine_prefix.sh: $wine --version failed: $said" >&2
      exit 1
    fi
    "$wine" wineboot --init
    # Wine's one scale for every monitor, read by each program as it starts.
    if [ -n "$dpi" ]; then
      "$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null
    fi
    # wineboot returns before the prefix is written out; the server's end means it is.
    "$wineserver" --wait
    ;;
  remove)
    [ -d "$WINEPREFIX" ] || exit 0
    "$wineserver" --kill || true
    "$wineserver" --wait || true
    rm -rf "$WINEPREFIX"
    ;;
  *)
    echo "wine_prefix.sh: unknown action '$action'" >&2
    exit 2
    ;;
esac
