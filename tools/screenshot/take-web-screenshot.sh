#!/usr/bin/env bash
# Takes docs/web-screenshot.png and docs/web-screenshot-narrow.png: the web page as headless
# Chromium shows it in a desktop's window and in a phone's width, served from build-web/ on
# 127.0.0.1 by a server of its own, a second after it opened (frame 1, at the start-up pace of
# one frame every five seconds, under the line of controls). The page's manifest offers both to
# install dialogs.
# Usage: tools/screenshot/take-web-screenshot.sh   (after make web)
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
page=$repo/build-web
[ -f "$page/index.html" ] || { echo "take-web-screenshot: no page in $page: make web" >&2; exit 1; }

"$repo/tools/install-deps.sh" web

port=8765
while python3 -c "import socket, sys; socket.create_connection(('127.0.0.1', $port), 0.2)" 2>/dev/null; do
  port=$((port + 1))
done
profile=$(mktemp -d)
python3 "$repo/tools/web/static_host.py" "$page" "$port" >/dev/null 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null || true; wait; rm -rf "$profile"' EXIT
until python3 -c "import socket; socket.create_connection(('127.0.0.1', $port), 0.2)" 2>/dev/null; do
  sleep 0.1
done

# Virtual time runs the page a second ahead, however slow the machine, then the shot is taken.
for shot in web-screenshot:1060,820 web-screenshot-narrow:412,915; do
  out=$repo/docs/${shot%%:*}.png
  timeout 300 /usr/bin/chromium --headless=new --no-sandbox --disable-gpu --user-data-dir="$profile" \
    --disable-background-networking --disable-component-update --disable-sync --no-first-run \
    --hide-scrollbars --window-size="${shot#*:}" --virtual-time-budget=1500 \
    --screenshot="$out" "http://127.0.0.1:$port/" 2>/dev/null
  echo "take-web-screenshot: wrote $out"
done
