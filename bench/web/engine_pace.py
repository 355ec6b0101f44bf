"""The pass period in every engine the page's tests drive, Chromium, Firefox and WebKitGTK,
through the tests' own session (tests/web/page_session.py): its browsers, its server and its
pointer. The page is watched more lightly than the tests watch it. Their log asks for every
display frame, and Firefox, asked for a display frame every refresh, runs the page's long timers
up to 0.4 s late; the page alone asks for none while it rests between pictures."""

import os
import re

from page_picture import pause_ms, pointer_for
from page_session import OBSERVER_SCRIPT, PageSession

ENGINES = {"chromium": "Chromium", "firefox": "Firefox", "webkit": "WebKitGTK"}
START_UP_K = 1_000_000
# Paces the pointer sets over the picture, and how long each is watched: about 4 s of passes.
POINTER_KS = (1000, 2000, 5000, 10000)
WATCH_MS = 4000
# Display frames whose mean interval gives the refresh, after a few that let the browser settle.
REFRESH_SAMPLES = 120
REFRESH_SETTLE = 5

# After the tests' account of the page (window.morvane): the time of each picture drawn on the
# page's canvas, with the count of passes then.
DRAWINGS_LOG = """
(() => {
  const drawings = [];
  globalThis.paceLog = drawings;
  const drawImage = CanvasRenderingContext2D.prototype.drawImage;
  CanvasRenderingContext2D.prototype.drawImage = function (...args) {
    drawImage.apply(this, args);
    if (this.canvas.id === 'picture') drawings.push([performance.now(), globalThis.morvane.passes]);
  };
})();
"""

# The mean interval between display frames, measured while the page draws one every refresh at
# the fastest pace: Firefox gives them at uneven intervals around its refresh, and the first few
# after the page has rested between pictures closer together.
REFRESH_SCRIPT = """
const [samples, settle] = [%d, %d];
return new Promise((done) => {
  const times = [];
  const look = (time) => {
    times.push(time);
    if (times.length <= settle + samples) requestAnimationFrame(look);
    else done((times[settle + samples] - times[settle]) / samples);
  };
  requestAnimationFrame(look);
});
"""


def period(drawings):
    """Mean pass period (ms) over `drawings` ([time, passes]): the time from the first to the
    last over the passes counted between them."""
    if len(drawings) < 2 or drawings[-1][1] == drawings[0][1]:
        raise RuntimeError("no pass seen")
    return (drawings[-1][0] - drawings[0][0]) / (drawings[-1][1] - drawings[0][1])


def drawings_since(page, count):
    return page.script(f"return paceLog.slice({count})")


def measure_round(page, periods, refreshes):
    page.open()
    # The start-up pace: four pauses from frame 2, as frame 1 may show late on a busy start.
    page.wait_for(lambda: len(drawings_since(page, 0)) >= 7, "six start-up passes", timeout=90)
    periods[START_UP_K].append(period(drawings_since(page, 0)[2:7]))
    refresh = None
    for k in POINTER_KS:
        page.move_pointer(*pointer_for(k))
        page.wait_for_passes(2)  # the pause running at the old pace
        if refresh is None:
            refresh = page.script(REFRESH_SCRIPT % (REFRESH_SAMPLES, REFRESH_SETTLE))
            refreshes.append(refresh)
        start = len(drawings_since(page, 0))
        passes = max(8, round(WATCH_MS / max(pause_ms(k), refresh)))
        page.wait_for(lambda: len(drawings_since(page, start)) > passes, f"{passes} passes")
        periods[k].append(period(drawings_since(page, start)))


def measure(build_web, frames, rounds):
    """{engine: ({k: [mean pass period (ms), one per round]}, [display refresh (ms)], the
    engine's name and the version its user agent gives)}."""
    os.environ.update(MORVANE_WEB_BUILD_DIR=str(build_web), MORVANE_FRAMES_DIR=str(frames))
    results = {}
    for engine in ENGINES:
        os.environ["MORVANE_WEB_BROWSER"] = engine
        page = PageSession()
        page.server.watch_script = (OBSERVER_SCRIPT + DRAWINGS_LOG).encode()
        try:
            periods = {k: [] for k in (START_UP_K, *POINTER_KS)}
            refreshes = []
            for _ in range(rounds):
                measure_round(page, periods, refreshes)
            agent = page.script("return navigator.userAgent")
            version = re.findall(r"(?:Firefox|Chrome|AppleWebKit)/[\d.]+", agent)
            results[engine] = (periods, refreshes,
                               f"{ENGINES[engine]} ({version[-1] if version else agent})")
        finally:
            page.close()
    return results
