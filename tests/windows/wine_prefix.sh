#!/usr/bin/env bash
# Makes or removes the Wine prefix that the window tests of the Windows program share.
# Usage: wine_prefix.sh create|remove PREFIX WINE64
# Making one takes 10 to 20 s, so a test run makes it once. Wine asks nothing and
# installs nothing from the network: WINEDLLOVERRIDES leaves out Mono and Gecko.
set -euo pipefail

action=$1
export WINEPREFIX
WINEPREFIX=$(realpath -m "$2")
wine64=$3
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Not the tests' displays: nothing Wine starts now must depend on a server a test stops.
unset DISPLAY WAYLAND_DISPLAY

wineserver=$(dirname "$wine64")/wineserver64
[ -x "$wineserver" ] || wineserver=$(dirname "$wine64")/wineserver

case "$action" in
  create)
    rm -rf "$WINEPREFIX"
    "$wine64" wineboot --init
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
