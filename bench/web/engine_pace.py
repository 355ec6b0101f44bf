"""The pass period in every engine the page's tests drive, Chromium, Firefox and WebKitGTK,
through the tests' own session (tests/web/page_session.py): its browsers, its server, and its log
of each drawing with the count of passes then. The Chromium-only figures of bench_web.py come
from a watch that copies nothing on a drawing; this log digests a few rows of every picture
drawn, the same cost in every engine, so these figures compare the engines with each other."""

import os
import re
import statistics

from page_picture import pause_ms, pointer_for
from page_session import PageSession

ENGINES = ("chromium", "firefox", "webkit")
START_UP_K = 1_000_000
# Paces the pointer sets over the picture, and how many passes each is watched for: about 4 s.
POINTER_KS = (1000, 2000, 5000, 10000)
WATCH_MS = 4000


def period(drawings):
    """Mean pass period (ms) over `drawings`: the time from the first to the last over the
    passes counted between them."""
    if len(drawings) < 2 or drawings[-1].passes == drawings[0].passes:
        raise RuntimeError("no pass seen")
    return (drawings[-1].time - drawings[0].time) / (drawings[-1].passes - drawings[0].passes)


def refresh_ms(frames):
    return statistics.median(b - a for a, b in zip(frames, frames[1:]))


def measure_round(page, periods, refreshes):
    page.open()
    # The start-up pace: four pauses from frame 2, as frame 1 may show late on a busy start.
    page.wait_for(lambda: len(page.frames_drawn()) >= 7, "six start-up passes", timeout=90)
    drawings = [d for d in page.drawings() if d.frame is not None]
    periods[START_UP_K].append(period(drawings[2:7]))
    for k in POINTER_KS:
        page.move_pointer(*pointer_for(k))
        page.wait_for_passes(2)  # the pause running at the old pace
        passes = max(8, round(WATCH_MS / max(pause_ms(k), refreshes[-1] if refreshes else 0)))
        watch = page.watch_pace(passes)
        periods[k].append(period(watch.drawings))
        refreshes.append(refresh_ms(watch.frames))


def measure(build_web, frames, rounds):
    """{engine: ({k: [mean pass period (ms), one per round]}, [display refresh (ms)], the
    browser's name and version from its user agent)}."""
    os.environ.update(MORVANE_WEB_BUILD_DIR=str(build_web), MORVANE_FRAMES_DIR=str(frames))
    results = {}
    for engine in ENGINES:
        os.environ["MORVANE_WEB_BROWSER"] = engine
        page = PageSession()
        try:
            periods = {k: [] for k in (START_UP_K, *POINTER_KS)}
            refreshes = []
            for _ in range(rounds):
                measure_round(page, periods, refreshes)
            agent = page.script("return navigator.userAgent")
            version = re.findall(r"(?:Firefox|Chrome|AppleWebKit)/[\d.]+", agent)
            results[engine] = (periods, refreshes, version[-1] if version else agent)
        finally:
            page.close()
    return results
