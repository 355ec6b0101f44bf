"""The pass period in every engine the page's tests drive, Chromium, Firefox and WebKitGTK,
through the tests' own session (tests/web/page_session.py): its browsers, its server, its
pointer and its log of the page's drawings, without the rest of what the tests watch, which asks
for every display frame."""

import os
import re

from page_picture import pause_ms, pointer_for
from page_session import DRAWINGS_SCRIPT, REFRESH_SCRIPT, PageSession

ENGINES = {"chromium": "Chromium", "firefox": "Firefox", "webkit": "WebKitGTK"}
START_UP_K = 1_000_000
# Paces the pointer sets over the picture, and how long each is watched: about 4 s of passes.
POINTER_KS = (1000, 2000, 5000, 10000)
WATCH_MS = 4000


def period(drawings):
    """Mean pass period (ms) over `drawings`: the time from the first to the last over the
    passes counted between them."""
    if len(drawings) < 2 or drawings[-1].passes == drawings[0].passes:
        raise RuntimeError("no pass seen")
    return (drawings[-1].time - drawings[0].time) / (drawings[-1].passes - drawings[0].passes)


def measure_round(page, periods, refreshes):
    page.open()
    # The start-up pace: four pauses from frame 2, as frame 1 may show late on a busy start.
    page.wait_for(lambda: len(page.drawings()) >= 7, "six start-up passes", timeout=90)
    periods[START_UP_K].append(period(page.drawings()[2:7]))
    refresh = None
    for k in POINTER_KS:
        page.move_pointer(*pointer_for(k))
        page.wait_for_passes(2)  # the pause running at the old pace
        if refresh is None:
            # Measured while the page draws a picture every refresh.
            refresh = page.script(REFRESH_SCRIPT)
            refreshes.append(refresh)
        start = page.script("return testWatch.drawings.length")
        passes = max(8, round(WATCH_MS / max(pause_ms(k), refresh)))
        page.wait_for(lambda: len(page.drawings(start)) > passes, f"{passes} passes")
        periods[k].append(period(page.drawings(start)))


def measure(build_web, frames, rounds):
    """{engine: ({k: [mean pass period (ms), one per round]}, [display refresh (ms)], the
    engine's name and the version its user agent gives)}."""
    os.environ.update(MORVANE_WEB_BUILD_DIR=str(build_web), MORVANE_FRAMES_DIR=str(frames))
    results = {}
    for engine in ENGINES:
        os.environ["MORVANE_WEB_BROWSER"] = engine
        page = PageSession()
        page.server.watch_script = DRAWINGS_SCRIPT.encode()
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
