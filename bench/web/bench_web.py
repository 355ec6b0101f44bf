#!/usr/bin/python3
"""Measures the browser program in build-web/ in headless Chromium, against floor pages: time
to the first picture (against a page that shows frame 0 in one <img>), processor use at three
paces with the page shown and hidden (against that page idle and a page that draws frame 0 in
every display frame), whether the loop carries on where it was once the page is shown again, the
pass period for pause lengths k = 1e3 to 1e6, and the size of what a visitor downloads. Prints
one table and writes it, with the machine it ran on, to SECTION_FILE as the browser part of
bench/RESULTS.md; bench/README.md tells how to read it. Reports, never fails on a figure.

Usage: bench_web.py BUILD_WEB_DIR FRAMES_DIR SECTION_FILE
"""

import os
import pathlib
import statistics
import subprocess
import sys
import time

HERE = pathlib.Path(__file__).resolve().parent
# The web tests' page server, Chromium and picture.
sys.path.insert(0, str(HERE.parents[1] / "tests" / "web"))
from chromium_browser import ChromiumBrowser  # noqa: E402
from page_picture import (CANVAS_HEIGHT, CANVAS_WIDTH, pause_counts, pause_ms,  # noqa: E402
                          pointer_for)
from page_server import PageServer  # noqa: E402
from page_session import (DRAWINGS_SCRIPT, OBSERVER_SCRIPT, REFRESH_SCRIPT,  # noqa: E402
                          digested_drawings, frame_digests, frame_steps)

import engine_pace  # noqa: E402

# Room for the 1018 x 736 canvas and what the page puts below it.
WINDOW_SIZE = (1100, 1000)
TICKS_PER_SECOND = os.sysconf("SC_CLK_TCK")

FIRST_PICTURE_ROUNDS = 21
# The links the first picture is timed over: none (127.0.0.1 as it is), then Chromium's network
# throttled to a fast and a slow link, (latency in ms, throughput in bytes a second), with fewer
# rounds as each takes longer. Every byte before the first picture counts on those.
FIRST_PICTURE_LINKS = {
    "local": (None, FIRST_PICTURE_ROUNDS),
    "10 Mbit/s, 40 ms": ((40, 10_000_000 // 8), 7),
    "1.6 Mbit/s, 150 ms": ((150, 1_600_000 // 8), 7),
}
FIRST_PICTURE_TARGETS = {"local": 1.1, "10 Mbit/s, 40 ms": 1.25, "1.6 Mbit/s, 150 ms": 1.25}
CPU_ROUNDS, CPU_WARM_UP_S, CPU_SECONDS = 3, 3, 10
# From a new pace taking effect to its processor use being counted.
CPU_SETTLE_S = 1
# The program is watched this long once shown again after being hidden.
SHOWN_AGAIN_WATCH_MS = 1000
PACE_ROUNDS = 3
# Device pixels a CSS pixel the page is measured at: a plain screen's and a dense one's, whose
# figures the targets hold to the plain one's.
DISPLAY_SCALES = (1, 2)
SCALE_ROUNDS = 3
SCALE_FIRST_PICTURE_TARGET = 1.1
SCALE_CPU_TARGET = 1.5
SCALE_MEMORY_TARGET = 2.0

START_UP_K = 1_000_000
# The paces whose processor use is measured, in this order on one visit: the start-up pace
# (pointer off the picture), then the pointer at a picture pixel: the bottom-right corner
# (k = 12,739: a 63.7 ms pause) and the top-left corner (k = 0: a picture every display refresh).
CPU_PACES = {
    "start-up pace (1 frame / 5 s)": None,
    "64 ms pace (pointer at the bottom-right corner)": (CANVAS_WIDTH - 1, CANVAS_HEIGHT - 1),
    "fastest pace (pointer at the top-left corner)": (0, 0),
}
START_UP_PACE, SLOW_PACE, FASTEST_PACE = CPU_PACES
# k, and how long its passes are watched (seconds), slowest first so that a pace the page cannot
# keep up with comes last. k = 1e6 is the start-up pace, watched over its first four passes;
# k = 1e5 lies beyond the picture: the pointer is dragged below it with the button held, as the
# page keeps reporting positions to a held button.
PACE_WATCH_S = {100000: 10, 10000: 8, 5000: 8, 2000: 8, 1000: 8}
PACE_TARGET_FROM_K = 2000
PACE_TOLERANCE = 0.01
CPU_TARGET_ABOVE_IDLE = 0.5
HIDDEN_TARGET_ABOVE_IDLE = 1.0
FASTEST_TARGET_TO_DRAWING = 1.2
SLOW_TARGET_TO_DRAWING = 0.6


class ChromiumSession(ChromiumBrowser):
    """The web tests' Chromium, every visit a first one; every page it opens gets `page_script`
    first, which the host does not send, so that the page loads as a visitor's would."""

    def __init__(self, page_script=None):
        super().__init__(WINDOW_SIZE)
        self.bypass_caches()
        if page_script is not None:
            self.run_first_in_every_page(page_script)

    def open(self, url):
        """Opens `url` from a blank page, so that every visit starts the same way."""
        self.navigate("about:blank")
        self.navigate(url)

    def mouse(self, kind, x, y, buttons=0):
        """A pointer event at (x, y) CSS pixels of the viewport, which may lie outside it."""
        params = {"type": kind, "x": x, "y": y, "buttons": buttons}
        if kind in ("mousePressed", "mouseReleased"):
            params.update(button="left", clickCount=1)
        elif buttons:
            params["button"] = "left"
        self.devtools("Input.dispatchMouseEvent", **params)

    def hide(self):
        """Hides the page: its document.visibilityState turns 'hidden' and it gets no display
        frames, as in a tab behind another. Minimising the window does that in headless Chromium,
        and the hidden page can still be read. A second tab over it hides it too, but
        chromedriver shows it again when switched back to it, so it cannot be checked from
        there; a second window, emulated focus (Emulation.setFocusEmulationEnabled) and
        Page.setWebLifecycleState (which knows only 'frozen' and 'active') leave it shown."""
        self.driver.minimize_window()

    def show(self):
        """Shows the hidden page again, in a window of the size it had."""
        self.driver.set_window_rect(width=WINDOW_SIZE[0], height=WINDOW_SIZE[1])

    def _process_stats(self, read):
        """`read`(pid) for every process below chromedriver (the browser, its zygotes,
        renderers and utility processes), chromedriver itself not counted; processes that end
        while being read are left out."""
        root = self.driver.service.process.pid
        children = {}
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open(f"/proc/{entry}/stat") as stat:
                    parent = int(stat.read().rsplit(")", 1)[1].split()[1])
            except OSError:
                continue  # ended while being read
            children.setdefault(parent, []).append(int(entry))
        values = []
        pending = list(children.get(root, []))
        while pending:
            pid = pending.pop()
            try:
                values.append(read(pid))
            except OSError:
                pass
            pending.extend(children.get(pid, []))
        return values

    def cpu_ticks(self):
        """Clock ticks of user and system time of the whole browser, plus what finished
        children left to their parents."""
        def ticks(pid):
            with open(f"/proc/{pid}/stat") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
            # Fields 14 to 17 of stat: utime, stime, cutime, cstime.
            return sum(int(value) for value in fields[11:15])
        return sum(self._process_stats(ticks))

    def peak_memory_mib(self):
        """The peak resident memory of each browser process, added up (MiB)."""
        def peak(pid):
            with open(f"/proc/{pid}/status") as status:
                for line in status:
                    if line.startswith("VmHWM:"):
                        return int(line.split()[1]) / 1024
            return 0
        return sum(self._process_stats(peak))


def log(text):
    print(f"bench-web: {text}", file=sys.stderr, flush=True)


def expected_period_ms(k, refresh_ms):
    """Each pass draws its picture in a display frame of its own, so it takes its pause or a
    display refresh, whichever is longer."""
    return max(pause_ms(k), refresh_ms)


def pace_k(corner):
    return START_UP_K if corner is None else int(pause_counts(*corner))


def summary(values):
    return statistics.median(values), min(values), max(values)


# Put into every page the first picture is timed on, after the log of the page's drawings: the
# start of the first display frame in which the floor's <img> has loaded (complete, with a size),
# looked at once a display frame.
IMAGE_WATCH = """
(() => {
  const look = (time) => {
    const image = document.querySelector('img');
    if (image && image.complete && image.naturalWidth > 0) window.__imageShown = time;
    else requestAnimationFrame(look);
  };
  requestAnimationFrame(look);
})();
"""


def wait_for(session, script, timeout_s, what):
    """Polls `script`, run in the page, or a function, until it gives something other than
    null or false, and returns that."""
    deadline = time.monotonic() + timeout_s
    while time.monotonic() < deadline:
        value = script() if callable(script) else session.script(script)
        if value is not None and value is not False:
            return value
        time.sleep(0.05)
    raise RuntimeError(f"timed out waiting for {what}")


def measure_first_picture(subjects):
    """Per link and page, the start of the first display frame that holds the picture: an
    <img> of it loaded, or the program's canvas drawn with frame 0 (the display frame it was
    drawn in, the log of drawings says); and for the floor page, the browser's own first
    contentful paint, which is its picture's on screen. Rounds alternate which page goes first;
    the first round of each link warms up and is not kept."""
    session = ChromiumSession(DRAWINGS_SCRIPT + IMAGE_WATCH)
    frame_0 = next(digest for digest, frame in frame_digests().items()
                   if frame == 0 and not digest.startswith("sharp "))
    # Whichever comes first: the program's page shows frame 0 in an <img> too while it starts.
    first_picture = ("const times = [window.__imageShown, testWatch.drawings.find("
                     f"(d) => d.digest === '{frame_0}')?.frame].filter((t) => t != null);"
                     "return times.length ? Math.min(...times) : null")
    framed = {link: {name: [] for name in subjects} for link in FIRST_PICTURE_LINKS}
    floor_painted = {link: [] for link in FIRST_PICTURE_LINKS}
    try:
        names = list(subjects)
        for link, (throttle, rounds) in FIRST_PICTURE_LINKS.items():
            session.emulate_link(throttle)
            for round_index in range(rounds + 1):
                order = names if round_index % 2 == 0 else names[::-1]
                for name in order:
                    session.open(subjects[name])
                    frame = wait_for(session, first_picture, 60,
                                     f"the first picture of the {name} page")
                    if round_index > 0:
                        framed[link][name].append(frame)
                    if round_index > 0 and name == "floor":
                        floor_painted[link].append(wait_for(
                            session,
                            "const e = performance.getEntriesByName('first-contentful-paint');"
                            "return e.length ? e[0].startTime : null;", 60,
                            "the first contentful paint of the floor page"))
    finally:
        session.close()
    return framed, floor_painted


# Put into the program's page before its own scripts: the time the page first tells the visitor
# it has ended, which an Esc typed while it starts makes it do.
ENDED_WATCH = """
new MutationObserver((changes, observer) => {
  const notice = document.getElementById('notice');
  if (notice && !notice.hidden) {
    window.__endedAt = performance.now();
    observer.disconnect();
  }
}).observe(document, {subtree: true, childList: true, attributes: true,
                      attributeFilter: ['hidden']});
"""
FIRST_KEY_ROUNDS = 5
# Between two presses of Esc while the page has not answered one.
KEY_INTERVAL_S = 0.02


def measure_first_key(program_url):
    """Per link, from the page's load event (when the browser says the page has loaded), the
    time until the first key typed is answered: Esc pressed every KEY_INTERVAL_S from then on,
    until the page says it has ended; and the same from navigation start. Esc is the key the
    program answers from its first event pass, during its start-up passes."""
    session = ChromiumSession(ENDED_WATCH)
    answered = {link: {"after load": [], "from navigation": []} for link in FIRST_PICTURE_LINKS}
    try:
        for link, (throttle, _) in FIRST_PICTURE_LINKS.items():
            session.emulate_link(throttle)
            for round_index in range(FIRST_KEY_ROUNDS + 1):
                session.open(program_url)
                deadline = time.monotonic() + 60
                while session.script("return window.__endedAt === undefined"):
                    if time.monotonic() > deadline:
                        raise RuntimeError("the page did not answer Esc")
                    for kind in ("keyDown", "keyUp"):
                        session.devtools("Input.dispatchKeyEvent", type=kind, key="Escape",
                                         code="Escape", windowsVirtualKeyCode=27)
                    time.sleep(KEY_INTERVAL_S)
                ended, loaded = session.script(
                    "return [window.__endedAt,"
                    " performance.getEntriesByType('navigation')[0].loadEventEnd]")
                if round_index > 0:
                    answered[link]["after load"].append(ended - loaded)
                    answered[link]["from navigation"].append(ended)
    finally:
        session.close()
    return answered


def viewport_point(session):
    """The function from picture pixels to viewport CSS pixels, through the canvas's box as the
    page lays it out now."""
    left, top, width = session.script(
        "const r = document.querySelector('canvas').getBoundingClientRect();"
        "return [r.left, r.top, r.width];")
    scale = width / CANVAS_WIDTH

    def at(px, py):
        return left + px * scale, top + py * scale

    return at


def cpu_percent(session, seconds):
    """% of one core used by the whole browser over the next `seconds`."""
    before = session.cpu_ticks()
    start = time.monotonic()
    time.sleep(seconds)
    used = (session.cpu_ticks() - before) / TICKS_PER_SECOND
    return 100.0 * used / (time.monotonic() - start)


def frame_of(picture):
    """The frame a picture's name stands for: frame07 is 7."""
    return int(picture.removeprefix("frame"))


def set_pace(session, corner):
    """Moves the pointer to `corner` of the picture and waits until the program runs at the
    pace it gives: the pace takes effect when the pause running at the move ends, so from the
    second picture after the move on (polled, so more may have gone by at a fast pace)."""
    shown = frame_of(session.script("return morvane.picture"))
    session.mouse("mouseMoved", *viewport_point(session)(*corner))
    wait_for(session,
             f"return (Number(morvane.picture.slice(5)) - {shown} + 24) % 24 >= 2", 15,
             "the pace set by the pointer")
    time.sleep(CPU_SETTLE_S)


# Put in the hidden page: from the first display frame it gets once shown again, the picture
# drawn last and the count of passes in each display frame, for SHOWN_AGAIN_WATCH_MS.
SHOWN_AGAIN_LOG = """
const watchMs = arguments[0];
const log = [];
window.__shownAgain = log;
const look = (time) => {
  log.push([time, morvane.picture, morvane.passes]);
  if (time - log[0][0] < watchMs) requestAnimationFrame(look);
};
requestAnimationFrame(look);
"""


def measure_hidden(session, k):
    """% of one core used by the whole browser over CPU_SECONDS with the program's page hidden,
    once it reports itself hidden; then whether its loop carries on from where it was once shown
    again: the passes made while hidden (the pass under way may start the next, which waits for
    a display frame), the passes made over the first SHOWN_AGAIN_WATCH_MS shown again against
    those its pace allows, and whether the pictures drawn then follow the last one drawn before,
    one frame forward each. The pace allows one pass more than the pauses that fit in the watch:
    the pause of the pass that waited while hidden has run out, so the next pass follows its
    picture at once. A loop that made up for all the time hidden would make more, up to one a
    display frame; and no pace makes more than one a display frame given, which a headless
    browser does not give at an even interval, so at the fastest pace the frames given bound it."""
    session.hide()
    last_picture, passes_at_hiding = wait_for(
        session,
        "return document.visibilityState === 'hidden' ? [morvane.picture, morvane.passes]"
        " : null;", 5, "the page hidden")
    percent = cpu_percent(session, CPU_SECONDS)
    passes_at_showing = session.script("return morvane.passes")
    session.driver.execute_script(SHOWN_AGAIN_LOG, SHOWN_AGAIN_WATCH_MS)
    session.show()
    looks = wait_for(
        session,
        "const log = window.__shownAgain;"
        f"return log.length && log[log.length - 1][0] - log[0][0] >= {SHOWN_AGAIN_WATCH_MS}"
        " ? log : null;", 10, "the page shown again")
    frames = [frame_of(last_picture)]
    for _, picture, _ in looks:
        if frame_of(picture) != frames[-1]:
            frames.append(frame_of(picture))
    watched_ms = looks[-1][0] - looks[0][0]
    return percent, {
        "while hidden": passes_at_showing - passes_at_hiding,
        "shown again": looks[-1][2] - passes_at_showing,
        "allowed": min(len(looks), int(watched_ms / pause_ms(k)) + 1),
        "in order": all((b - a) % 24 == 1 for a, b in zip(frames, frames[1:])),
    }


def measure_program_cpu(session, url, percent, resumptions):
    """One visit to the program's page: each pace of CPU_PACES shown, then hidden."""
    session.open(url)
    time.sleep(CPU_WARM_UP_S)
    for pace, corner in CPU_PACES.items():
        if corner is not None:
            set_pace(session, corner)
        percent[("shown", pace)].append(cpu_percent(session, CPU_SECONDS))
        hidden, resumption = measure_hidden(session, pace_k(corner))
        percent[("hidden", pace)].append(hidden)
        resumptions[pace].append(resumption)


def measure_cpu(subjects):
    """% of one core used by the whole browser over CPU_SECONDS: with each floor page open, and
    with the program's page at each pace, shown and hidden; and how the program's loop carries
    on once shown again. Rounds alternate the order of the pages."""
    session = ChromiumSession(OBSERVER_SCRIPT)
    percent = {name: [] for name in subjects if name != "program"}
    percent.update({(seen, pace): [] for seen in ("shown", "hidden") for pace in CPU_PACES})
    resumptions = {pace: [] for pace in CPU_PACES}
    try:
        names = list(subjects)
        for round_index in range(CPU_ROUNDS):
            order = names if round_index % 2 == 0 else names[::-1]
            for name in order:
                if name == "program":
                    measure_program_cpu(session, subjects[name], percent, resumptions)
                    continue
                session.open(subjects[name])
                time.sleep(CPU_WARM_UP_S)
                percent[name].append(cpu_percent(session, CPU_SECONDS))
    finally:
        session.close()
    return percent, resumptions


def measure_display_scales(program_url):
    """Per display scale of DISPLAY_SCALES (device pixels a CSS pixel, as a dense screen has
    them), over SCALE_ROUNDS visits each in a browser of its own: the program's first drawing
    (ms from navigation start), the % of a core the whole browser uses at each pace of
    CPU_PACES, and the peak memory of its processes added up (MiB) once it has run at them
    all. Rounds alternate which scale goes first; the first warms up and is not kept."""
    first = {scale: [] for scale in DISPLAY_SCALES}
    percent = {(scale, pace): [] for scale in DISPLAY_SCALES for pace in CPU_PACES}
    memory = {scale: [] for scale in DISPLAY_SCALES}
    for round_index in range(SCALE_ROUNDS + 1):
        order = DISPLAY_SCALES if round_index % 2 == 0 else DISPLAY_SCALES[::-1]
        kept = round_index > 0
        for scale in order:
            session = ChromiumSession(DRAWINGS_SCRIPT)
            try:
                session.set_viewport(*WINDOW_SIZE, scale, False)
                session.open(program_url)
                drawn = wait_for(session, "return testWatch.drawings[0]?.time ?? null", 60,
                                 "the first drawing")
                if not kept:
                    continue
                first[scale].append(drawn)
                time.sleep(CPU_WARM_UP_S)
                for pace, corner in CPU_PACES.items():
                    if corner is not None:
                        set_pace(session, corner)
                    percent[(scale, pace)].append(cpu_percent(session, CPU_SECONDS))
                memory[scale].append(session.peak_memory_mib())
            finally:
                session.close()
    return first, percent, memory


def frame_changes(session):
    """Each drawing so far of a frame other than the one before (page_session.Drawing)."""
    def digested():
        count = session.script("return testWatch.drawings.length")
        return digested_drawings(session.script, count)
    return frame_steps(wait_for(session, digested, 15, "the digests of the drawings"))


def period_from(changes, since):
    """Mean pass period (ms) over the frame changes drawn from page time `since` on: the time
    from the first change to the last over the page's own count of passes between them."""
    changes = [change for change in changes if change.time >= since and change.frame is not None]
    if len(changes) < 2 or changes[-1].passes == changes[0].passes:
        raise RuntimeError("no pass seen")
    return (changes[-1].time - changes[0].time) / (changes[-1].passes - changes[0].passes)


def changes_after(session, since, count, timeout_s):
    """Waits for `count` frame changes after page time `since`; returns the last one's time."""
    def counted():
        changes = [change for change in frame_changes(session) if change.time > since]
        return changes[count - 1].time if len(changes) >= count else None
    return wait_for(session, counted, timeout_s, f"{count} frame changes")


def measure_pace_round(session, program_url, periods, refreshes):
    session.open(program_url)
    refreshes.append(session.script(REFRESH_SCRIPT))
    # The start-up pace: frame 1 comes at once, then one frame per pause. Four pauses from
    # frame 2 on, as frame 1 comes late on a slow start and makes its pause look short.
    def six_passes():
        changes = frame_changes(session)
        return changes if changes and (changes[-1].frame or 0) >= 6 else None
    changes = wait_for(session, six_passes, 60, "six start-up passes")
    from_frame_2 = [change for change in changes if change.frame is not None
                    and 2 <= change.frame <= 6]
    periods[START_UP_K].append(period_from(from_frame_2, from_frame_2[0].time))

    at = viewport_point(session)

    for k, watch_s in PACE_WATCH_S.items():
        beyond = k > pause_counts(CANVAS_WIDTH - 1, CANVAS_HEIGHT - 1)
        px, py = pointer_for(k, 100_000 if beyond else CANVAS_HEIGHT)
        moved_at = session.script("return performance.now()")
        if beyond:
            session.mouse("mousePressed", *at(1, 1), buttons=1)
            session.mouse("mouseMoved", *at(px, py), buttons=1)
        else:
            session.mouse("mouseMoved", *at(px, py))
        # The new pace starts when the pause running at the move ends; watch from the end of
        # the first pause at the new pace.
        since = changes_after(session, moved_at, 2, 15)
        time.sleep(watch_s)
        periods[k].append(period_from(frame_changes(session), since))
        if beyond:
            # Let go below the picture: no click, the mode stays.
            session.mouse("mouseReleased", *at(px, py))


def measure_pace(program_url):
    session = ChromiumSession(DRAWINGS_SCRIPT)
    periods = {k: [] for k in [*PACE_WATCH_S, START_UP_K]}
    refreshes = []
    try:
        for _ in range(PACE_ROUNDS):
            measure_pace_round(session, program_url, periods, refreshes)
    finally:
        session.close()
    return periods, refreshes


def sizes(build_web):
    """Each file of the page as it is and as it travels to a browser that takes Brotli: the
    build's .br form where it wrote one, the file itself otherwise."""
    rows = []
    for path in sorted(p for p in build_web.rglob("*")
                       if p.is_file() and p.suffix not in (".br", ".gz")):
        brotli = path.with_name(path.name + ".br")
        rows.append((str(path.relative_to(build_web)), path.stat().st_size,
                     (brotli if brotli.exists() else path).stat().st_size))
    return rows


def ratio_per_round(numerators, denominators):
    return [a / b for a, b in zip(numerators, denominators)]


def verdict(met):
    return "met" if met else "missed"


def table(framed, floor_painted, answered, cpu, resumptions, periods, refreshes,
          engine_periods_by_engine, scales, size_rows):
    lines = ["| Measure | Subject | Median | Min–max | Target |",
             "| --- | --- | ---: | ---: | --- |"]
    verdicts, checks = [], []

    def row(measure, subject, values, target="", digits=1):
        median, low, high = summary(values)
        lines.append(f"| {measure} | {subject} | {median:.{digits}f} | "
                     f"{low:.{digits}f}–{high:.{digits}f} | {target} |")

    for link, target_ratio in FIRST_PICTURE_TARGETS.items():
        ratio = statistics.median(ratio_per_round(framed[link]["program"],
                                                  framed[link]["floor"]))
        met = ratio <= target_ratio
        target = f"≤ {target_ratio}× floor ({ratio:.2f}×): {verdict(met)}"
        verdicts.append(f"first picture ({link}) {ratio:.2f}× the floor's, target ≤"
                        f" {target_ratio}×: {verdict(met)}")
        measure = f"First picture ({link}): start of the display frame that first holds it (ms)"
        row(measure, "program (compressed)", framed[link]["program"], target)
        uncompressed = statistics.median(ratio_per_round(framed[link]["program, uncompressed"],
                                                         framed[link]["floor"]))
        row(measure, "program, uncompressed", framed[link]["program, uncompressed"],
            f"{uncompressed:.2f}× floor")
        row(measure, "floor (one `<img>`)", framed[link]["floor"])
        row(f"Picture on screen ({link}): first contentful paint (ms)", "floor (one `<img>`)",
            floor_painted[link])

    program_bytes = sum(packed for name, _, packed in size_rows
                        if name.startswith("morvane.") and name.endswith((".js", ".wasm")))
    for link, times in answered.items():
        for since, values in times.items():
            row(f"First answered key ({link}): Esc answered, {since} (ms)", "program (compressed)",
                values, f"program {program_bytes:,} bytes on the wire (Brotli)")

    idle, drawing = cpu["idle floor"], cpu["drawing floor"]

    def above_idle(case, limit):
        above = statistics.median([a - b for a, b in zip(cpu[case], idle)])
        met = above <= limit
        verdicts.append(f"CPU {case[0]} at the {case[1].split(' (')[0]} idle {above:+.2f} % of"
                        f" a core, target ≤ idle + {limit} %: {verdict(met)}")
        return f"≤ idle + {limit} % (idle {above:+.2f} %): {verdict(met)}"

    def to_drawing(case, limit):
        ratio = statistics.median(ratio_per_round(cpu[case], drawing))
        met = ratio <= limit
        verdicts.append(f"CPU {case[0]} at the {case[1].split(' (')[0]} {ratio:.2f}× the drawing"
                        f" floor's, target ≤ {limit}×: {verdict(met)}")
        return f"≤ {limit}× drawing floor ({ratio:.2f}×): {verdict(met)}"

    measure = "CPU, all browser processes (% of a core)"
    row(measure, "idle floor (one `<img>`)", idle, "", 2)
    row(measure, "drawing floor (frame 0 drawn every display frame)", drawing, "", 2)
    shown_targets = {START_UP_PACE: above_idle(("shown", START_UP_PACE), CPU_TARGET_ABOVE_IDLE),
                     SLOW_PACE: to_drawing(("shown", SLOW_PACE), SLOW_TARGET_TO_DRAWING),
                     FASTEST_PACE: to_drawing(("shown", FASTEST_PACE), FASTEST_TARGET_TO_DRAWING)}
    for pace, target in shown_targets.items():
        row(measure, f"program shown, {pace}", cpu[("shown", pace)], target, 2)
    for pace in CPU_PACES:
        row(measure, f"program hidden, {pace}", cpu[("hidden", pace)],
            above_idle(("hidden", pace), HIDDEN_TARGET_ABOVE_IDLE), 2)

    for pace, rounds in resumptions.items():
        carries_on = all(r["while hidden"] <= 1 and r["shown again"] <= r["allowed"]
                         and r["in order"] for r in rounds)
        shown_again = [r["shown again"] for r in rounds]
        target = (f"then {statistics.median(shown_again):.0f} ({min(shown_again)}–"
                  f"{max(shown_again)}) in the first {SHOWN_AGAIN_WATCH_MS} ms shown again, at"
                  f" most {max(r['allowed'] for r in rounds)} at its pace; frames in order:"
                  f" {'yes' if all(r['in order'] for r in rounds) else 'no'}; carries on:"
                  f" {'yes' if carries_on else 'no'}")
        checks.append(f"the loop carries on where it was once shown again at the"
                      f" {pace.split(' (')[0]}: {'yes' if carries_on else 'no'}")
        row(f"Passes while hidden ({CPU_SECONDS} s)", f"program, {pace}",
            [r["while hidden"] for r in rounds], target, 0)

    refresh = statistics.median(refreshes)
    row("Display refresh: interval between display frames (ms)", "program's page", refreshes,
        "", 3)
    for k in sorted(periods):
        expected = expected_period_ms(k, refresh)
        median = statistics.median(periods[k])
        off = 100.0 * (median / expected - 1.0)
        target = (f"expected {expected:.3f} ms"
                  f"{' (a display refresh)' if refresh > pause_ms(k) else ''},"
                  f" off by {off:+.2f} %")
        if k >= PACE_TARGET_FROM_K:
            met = abs(off) <= 100 * PACE_TOLERANCE
            target += f": {verdict(met)}"
            verdicts.append(f"pass period at k = {k} off by {off:+.2f} %, target within"
                            f" {100 * PACE_TOLERANCE:.0f} %: {verdict(met)}")
        row(f"Pass period, k = {k} (ms)", "program", periods[k], target, 3)

    for engine, (engine_periods, engine_refreshes, version) in engine_periods_by_engine.items():
        refresh = statistics.median(engine_refreshes)
        row("Display refresh: interval between display frames (ms)", f"{version}, tests' browser",
            engine_refreshes, "", 3)
        for k, values in engine_periods.items():
            expected = expected_period_ms(k, refresh)
            off = 100.0 * (statistics.median(values) / expected - 1.0)
            met = abs(off) <= 100 * PACE_TOLERANCE
            verdicts.append(f"pass period in {version} at k = {k} off by {off:+.2f} %, target"
                            f" within {100 * PACE_TOLERANCE:.0f} %: {verdict(met)}")
            row(f"Pass period, k = {k} (ms)", f"{version}, tests' browser", values,
                f"expected {expected:.3f} ms, off by {off:+.2f} %: {verdict(met)}", 3)

    first, scale_cpu, memory = scales
    plain, dense = DISPLAY_SCALES

    def to_plain(values, plain_values, limit, what):
        ratio = statistics.median(ratio_per_round(values, plain_values))
        met = ratio <= limit
        verdicts.append(f"{what} at {dense} device pixels a CSS pixel {ratio:.2f}× the figure at"
                        f" {plain}, target ≤ {limit}×: {verdict(met)}")
        return f"≤ {limit}× at {plain} ({ratio:.2f}×): {verdict(met)}"

    for scale in DISPLAY_SCALES:
        target = "" if scale == plain else to_plain(first[scale], first[plain],
                                                    SCALE_FIRST_PICTURE_TARGET, "first drawing")
        row(f"First drawing at {scale} device pixels a CSS pixel (ms)", "program (compressed)",
            first[scale], target)
    for pace in CPU_PACES:
        for scale in DISPLAY_SCALES:
            target = "" if scale == plain else to_plain(
                scale_cpu[(scale, pace)], scale_cpu[(plain, pace)], SCALE_CPU_TARGET,
                f"CPU at the {pace.split(' (')[0]}")
            row(f"CPU at {scale} device pixels a CSS pixel (% of a core)",
                f"program shown, {pace}", scale_cpu[(scale, pace)], target, 2)
    for scale in DISPLAY_SCALES:
        target = "" if scale == plain else to_plain(memory[scale], memory[plain],
                                                    SCALE_MEMORY_TARGET, "peak memory")
        row(f"Peak memory at {scale} device pixels a CSS pixel, all browser processes (MiB)",
            "program, after every pace", memory[scale], target)

    lines += ["", "| File in build-web/ | Bytes | On the wire, Brotli (bytes) |", "| --- | ---: | ---: |"]
    for name, raw, packed in size_rows:
        lines.append(f"| {name} | {raw:,} | {packed:,} |")
    lines.append(f"| all | {sum(r[1] for r in size_rows):,} | {sum(r[2] for r in size_rows):,} |")
    return "\n".join(lines), verdicts, checks


def load_average():
    with open("/proc/loadavg") as loadavg:
        return loadavg.read().split()[0]


def machine_line(browser_version, load_at_start):
    return subprocess.run(
        [HERE.parent / "ran-on.sh", f"Chromium {browser_version} headless", "--",
         f"load average {load_at_start} at the start, {load_average()} at the end"],
        capture_output=True, text=True, check=True).stdout.strip()


SECTION_HEADING = "## In the browser (make bench-web)"


def main():
    build_web, frames, section_file = (pathlib.Path(arg) for arg in sys.argv[1:4])
    # The frames the log of the page's drawings tells apart.
    os.environ["MORVANE_FRAMES_DIR"] = str(frames)
    load_at_start = load_average()
    # The program's page as its own host serves it, each text file's compressed form sent to a
    # browser that takes it, and with every file as it is; the floor pages beside the frames.
    program_server = PageServer(build_web, keep_alive=True)
    program_server.compressed = True
    uncompressed_server = PageServer(build_web, keep_alive=True)
    floor_server = PageServer(frames, keep_alive=True)
    floor_server.extra = {"index.html": (HERE / "floor.html").read_bytes(),
                          "drawing.html": (HERE / "drawing_floor.html").read_bytes()}
    subjects = {"program": program_server.url, "program, uncompressed": uncompressed_server.url,
                "floor": floor_server.url}
    cpu_subjects = {"idle floor": floor_server.url,
                    "drawing floor": floor_server.url + "drawing.html",
                    "program": program_server.url}
    try:
        session = ChromiumSession()
        try:
            browser_version = session.driver.capabilities["browserVersion"]
        finally:
            session.close()
        log(f"first picture over {len(FIRST_PICTURE_LINKS)} links (about three minutes)")
        framed, floor_painted = measure_first_picture(subjects)
        log(f"first picture (ms): {framed}; floor's first contentful paint: {floor_painted}")
        log(f"first answered key over {len(FIRST_PICTURE_LINKS)} links (about a minute)")
        answered = measure_first_key(program_server.url)
        log(f"first answered key (ms): {answered}")
        log(f"CPU, {CPU_ROUNDS} rounds of {CPU_SECONDS} s per case (about five minutes)")
        cpu, resumptions = measure_cpu(cpu_subjects)
        log(f"CPU (% of a core): {cpu}")
        log(f"shown again after hidden: {resumptions}")
        log(f"pass period, {PACE_ROUNDS} rounds (about nine minutes)")
        periods, refreshes = measure_pace(program_server.url)
        log(f"pass period in {', '.join(engine_pace.ENGINES)}, {PACE_ROUNDS} rounds each, through"
            " the tests' session (about seven minutes)")
        engine_periods = engine_pace.measure(build_web, frames, PACE_ROUNDS)
        log(f"pass periods by engine: {engine_periods}")
        log(f"display scales {DISPLAY_SCALES}, {SCALE_ROUNDS} rounds (about four minutes)")
        scales = measure_display_scales(program_server.url)
        log(f"first drawing, CPU and peak memory by scale: {scales}")
    finally:
        program_server.close()
        uncompressed_server.close()
        floor_server.close()
    text, verdicts, checks = table(framed, floor_painted, answered, cpu, resumptions, periods,
                                   refreshes, engine_periods, scales, sizes(build_web))
    section_file.write_text("\n".join([
        SECTION_HEADING, "", machine_line(browser_version, load_at_start), "", text, "",
        "How each figure is measured and how to read it:"
        " [bench/README.md](README.md#in-the-browser).",
    ]) + "\n")
    print(text)
    print()
    for line in verdicts:
        print(f"target: {line}")
    for line in checks:
        print(f"check: {line}")


if __name__ == "__main__":
    main()
