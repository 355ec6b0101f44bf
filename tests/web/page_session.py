"""A test's handle on the web page: an HTTP server of its own on 127.0.0.1, the browser of the
engine chosen for the run (browser.py), and a watch on every picture the page draws on its canvas.

A browser returns before it has delivered the input it is sent, so everything here waits for an
effect: a drawing, a key reaching the page, an event pass of the program."""

import base64
import collections
import functools
import hashlib
import json
import math
import os
import pathlib
import time

from PIL import Image, ImageChops, ImageStat
from selenium.webdriver.common.keys import Keys

from browser import Unsupported, launch
from page_picture import CANVAS_HEIGHT, CANVAS_WIDTH, WATCH_ROWS
from page_server import PageServer

FRAME_COUNT = 24
CAPTION = 'Morvane                Use: SpaceBar + - / * mouse , .      ESC to Quit'

# Run ahead of the page's own scripts from a file the tests' server serves beside the page: a way
# to add a script that every engine has, and that a strict Content-Security-Policy allows. After
# the account of the page that page_observer.js keeps, it keeps a log that does not depend on how
# often a test reads it:
# - each drawing on a canvas, in drawing order, with its time from navigation start, the time of
#   the display frame it was drawn in, the count of the program's event passes then (the input a
#   pass takes acts on the drawings of later counts only) and a digest of the watched rows of the
#   canvas's pixels; or, for a sharp picture, drawn scaled on a canvas of another size, a digest
#   of the file it was decoded from;
# - each picture at twice the size that the page decoded, as a digest of its file;
# - the time of every display frame the browser gives the page;
# - each of the page's timers, with when it was due and when it fired: a timer that fires late
#   holds the page up, however right the page;
# - each keydown that reaches the page, noted before the page sees it, with the picture the
#   program showed last and the count of its event passes at that moment (no pass runs
#   meanwhile), and likewise each pointer move, press and release;
# - each click with the count of clicks in a row the browser gives it, and each thing a
#   Content-Security-Policy blocked with the rule that blocked it.
DRAWINGS_SCRIPT = r"""
(() => {
  const rows = %s;
  const areaWidth = %d;
  const drawings = [];
  const sharpDecoded = [];
  const passes = () => globalThis.morvane.passes;
  const hex = (digest) =>
      Array.from(new Uint8Array(digest), (b) => b.toString(16).padStart(2, '0')).join('');

  // The frame whose callbacks run now: the page draws from its callback, or from a promise its
  // callback settles, before the next frame's.
  let frameTime = null;
  const requestAnimationFrame = globalThis.requestAnimationFrame;
  globalThis.requestAnimationFrame = (callback) =>
      requestAnimationFrame.call(globalThis, (time) => {
        frameTime = time;
        callback(time);
      });

  // The file each picture the page decodes comes from.
  const sources = new WeakMap();
  const fileDigest = (source) =>
      (source instanceof Blob ? source.arrayBuffer() : Promise.resolve(new ArrayBuffer(0)))
          .then((file) => crypto.subtle.digest('SHA-256', file))
          .then((digest) => `sharp ${hex(digest)}`);
  const createImageBitmap = globalThis.createImageBitmap;
  globalThis.createImageBitmap = (source, ...args) =>
      createImageBitmap.call(globalThis, source, ...args).then((bitmap) => {
        sources.set(bitmap, source);
        if (bitmap.width > 2 * areaWidth) {
          const decoded = {digest: null};
          sharpDecoded.push(decoded);
          fileDigest(source).then((digest) => { decoded.digest = digest; });
        }
        return bitmap;
      });

  let strip = null;
  const drawImage = CanvasRenderingContext2D.prototype.drawImage;
  CanvasRenderingContext2D.prototype.drawImage = function (...args) {
    drawImage.apply(this, args);
    if (this === strip) {
      return;
    }
    const drawing = {time: performance.now(), frame: frameTime, passes: passes(), digest: null};
    drawings.push(drawing);
    if (this.canvas.width !== areaWidth) {
      fileDigest(sources.get(args[0])).then((digest) => { drawing.digest = digest; });
      return;
    }
    if (strip === null) {
      // Not an OffscreenCanvas: WebKitGTK copies a canvas into one a hundred times slower.
      const canvas = document.createElement('canvas');
      canvas.width = areaWidth;
      canvas.height = rows.length;
      strip = canvas.getContext('2d', {willReadFrequently: true});
    }
    rows.forEach((y, row) =>
        strip.drawImage(this.canvas, 0, y, areaWidth, 1, 0, row, areaWidth, 1));
    const pixels = strip.getImageData(0, 0, areaWidth, rows.length).data;
    crypto.subtle.digest('SHA-256', pixels).then((digest) => { drawing.digest = hex(digest); });
  };
  globalThis.testWatch = {drawings, sharpDecoded};
})();
""" % (list(WATCH_ROWS), CANVAS_WIDTH)
# The tests' account of the page (window.morvane) and the log of its drawings, which the browser
# benchmark runs ahead of the page too.
OBSERVER_SCRIPT = pathlib.Path(__file__).with_name('page_observer.js').read_text()
DRAWINGS_SCRIPT = OBSERVER_SCRIPT + DRAWINGS_SCRIPT

# After those, for the tests, a log of what else the page meets:
# - the time of every display frame the browser gives the page;
# - each of the page's timers, with when it was due and when it fired: a timer that fires late
#   holds the page up, however right the page;
# - each keydown that reaches the page, noted before the page sees it, with the picture the
#   program showed last and the count of its event passes at that moment (no pass runs
#   meanwhile), and likewise each pointer move, press and release;
# - each click with the count of clicks in a row the browser gives it, and each thing a
#   Content-Security-Policy blocked with the rule that blocked it.
WATCH_SCRIPT = DRAWINGS_SCRIPT + r"""
(() => {
  const frames = [];
  const timers = [];
  const keys = [];
  const pointer = [];
  const clicks = [];
  const violations = [];
  const passes = () => globalThis.morvane.passes;

  const look = (time) => {
    frames.push(time);
    globalThis.requestAnimationFrame(look);
  };
  globalThis.requestAnimationFrame(look);

  const setTimeout = globalThis.setTimeout;
  globalThis.setTimeout = (callback, delay = 0, ...args) => {
    const timer = {due: performance.now() + delay, fired: null};
    timers.push(timer);
    return setTimeout.call(globalThis, () => {
      timer.fired = performance.now();
      callback(...args);
    }, delay);
  };

  addEventListener('keydown', () => {
    keys.push({shown: globalThis.morvane.shown, passes: passes()});
  }, true);
  for (const type of ['pointermove', 'pointerdown', 'pointerup']) {
    addEventListener(type, () => { pointer.push({type, passes: passes()}); }, true);
  }
  addEventListener('click', (event) => { clicks.push(event.detail); }, true);
  addEventListener('securitypolicyviolation', (event) => {
    violations.push(`${event.violatedDirective} ${event.blockedURI}`);
  });
  Object.assign(globalThis.testWatch, {frames, timers, keys, pointer, clicks, violations});
})();
"""

# The display's refresh as the open page sees it (ms): the mean interval over REFRESH_SAMPLES
# display frames after REFRESH_SETTLE that let the browser settle. Best measured while the page
# draws a picture every refresh: Firefox gives frames at uneven intervals around its refresh,
# and the first few after the page has rested between pictures closer together. The page
# measures its own (src/platform/web/page/display.js) and keeps it to itself.
REFRESH_SAMPLES = 120
REFRESH_SETTLE = 5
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
""" % (REFRESH_SAMPLES, REFRESH_SETTLE)


def forward(frame, by=1):
    return (frame + by) % FRAME_COUNT


def back(frame, by=1):
    return (frame - by) % FRAME_COUNT


def distance(start, end):
    """How far `end` lies ahead of `start`, -11..12 frames."""
    ahead = (end - start) % FRAME_COUNT
    return ahead - FRAME_COUNT if ahead > 12 else ahead


def sharp_frame_path(frame):
    """The file of `frame` at twice the size."""
    return os.path.join(os.environ['MORVANE_FRAMES_DIR'], '2x', f'frame{frame:02d}.jpg')


def sharp_frame_rows(frame, width, height, rows):
    """Rows `rows` of `frame` at twice the size as decoded by Pillow, its part over the picture
    area scaled to `width` x `height` (as it is where that is twice the area): an RGB picture of
    `width` x len(rows)."""
    with Image.open(sharp_frame_path(frame)) as picture:
        area = picture.convert('RGB').crop((0, 0, 2 * CANVAS_WIDTH, 2 * CANVAS_HEIGHT))
    if area.size != (width, height):
        area = area.resize((width, height), Image.LANCZOS)
    strip = Image.new('RGB', (width, len(rows)))
    for row, y in enumerate(rows):
        strip.paste(area.crop((0, y, width, y + 1)), (0, row))
    return strip


def mean_difference(picture, other):
    """The mean absolute difference of two RGB pictures' samples, 0 to 255."""
    channels = ImageStat.Stat(ImageChops.difference(picture, other)).mean
    return sum(channels) / len(channels)


@functools.cache
def frame_digests():
    """Digest of each frame's watched rows as the canvas holds them (RGBA), and of each frame's
    file at twice the size as 'sharp <digest>' -> frame index."""
    frames_dir = os.environ['MORVANE_FRAMES_DIR']
    digests = {}
    for i in range(FRAME_COUNT):
        with Image.open(os.path.join(frames_dir, f'frame{i:02d}.jpg')) as picture:
            rgba = picture.convert('RGBA')
            rows = b''.join(rgba.crop((0, y, CANVAS_WIDTH, y + 1)).tobytes() for y in WATCH_ROWS)
            digests[hashlib.sha256(rows).hexdigest()] = i
    assert len(digests) == FRAME_COUNT, 'the watched rows do not tell every frame apart'
    for i in range(FRAME_COUNT):
        with open(sharp_frame_path(i), 'rb') as sharp:
            digests[f'sharp {hashlib.sha256(sharp.read()).hexdigest()}'] = i
    assert len(digests) == 2 * FRAME_COUNT, 'two sharp frames are the same file'
    return digests


# A drawing on the canvas: when (ms from navigation start), in the display frame of which time,
# after how many event passes of the program, which frame (None for a picture of none), and
# whether sharp, from the frame at twice the size.
Drawing = collections.namedtuple('Drawing', 'time display_frame passes frame sharp')


def digested_drawings(script, end):
    """The log's first `end` drawings as [time, display frame, passes, digest], read through
    `script`, or None while one still waits for its digest."""
    drawings = script(f'return testWatch.drawings.slice(0, {end}).map((d) =>'
                      ' [d.time, d.frame, d.passes, d.digest])')
    return drawings if all(drawing[3] for drawing in drawings) else None


def frame_steps(drawings, first=0):
    """The Drawing of each of `drawings` ([time, display frame, passes, digest], as the log
    keeps them, every digest made) that shows a frame other than the one before, from index
    `first` on."""
    steps = []
    last = None
    for index, (time_ms, frame_ms, passes, digest) in enumerate(drawings):
        frame = frame_digests().get(digest)
        if index >= first and (frame is None or index == 0 or frame != last):
            steps.append(Drawing(time_ms, frame_ms, passes, frame, digest.startswith('sharp ')))
        last = frame
    return steps


# What the page did over a while: the count of the program's event passes, the drawings, the
# times of the display frames the browser gave it, and its timers that fired, each as (when it was
# due, when it fired).
PaceWatch = collections.namedtuple('PaceWatch', 'passes drawings frames timers')

# Keys held down while type() types the others.
MODIFIERS = (Keys.CONTROL, Keys.ALT, Keys.META, Keys.SHIFT)


class Pointer:
    """A mouse's or a finger's actions, sent together by perform(). Its moves jump, with no moves
    between."""

    def __init__(self, browser, kind):
        self._browser = browser
        self._kind = kind
        self._actions = []

    def move_to(self, x, y):
        """To viewport point x, y."""
        self._actions.append({'type': 'pointerMove', 'x': int(x), 'y': int(y), 'duration': 0,
                              'origin': 'viewport'})
        return self

    def down(self):
        self._actions.append({'type': 'pointerDown', 'button': 0})
        return self

    def up(self):
        self._actions.append({'type': 'pointerUp', 'button': 0})
        return self

    def pause(self, seconds):
        self._actions.append({'type': 'pause', 'duration': round(seconds * 1000)})
        return self

    def perform(self):
        self._browser.perform([{'type': 'pointer', 'id': self._kind,
                                'parameters': {'pointerType': self._kind},
                                'actions': self._actions}])


class PageSession:
    """One browser with a fresh profile, watching the page it opens."""

    def __init__(self, window=(1200, 1000), phone=False):
        self.server = PageServer(os.environ['MORVANE_WEB_BUILD_DIR'], WATCH_SCRIPT)
        self._window = window
        self._phone = phone
        self._browser = None
        try:
            self._launch()
        except BaseException:
            self.close()
            raise

    @property
    def browser(self):
        """The session's browser; a new one when the last has ended, as after a test that could
        not have what it asked of it, so that one test's refusal ends no other's."""
        if self._browser is None:
            self._launch()
        return self._browser

    def _launch(self):
        self._browser = launch(self._window)
        if self._phone:
            try:
                self._browser.set_viewport(390, 844, 3, touch=True)
            except BaseException:
                self.end_the_browser()
                raise

    def end_the_browser(self):
        browser, self._browser = self._browser, None
        if browser is not None:
            browser.close()

    def emulate_screen(self, width, height, pixel_ratio=1, touch=False):
        """A viewport of `width` x `height` CSS pixels; with `touch`, a phone's: a coarse
        pointer, a touch screen, the mobile layout. Returns the viewport's width and height,
        which a browser whose viewport is its window's may not make exactly as asked. Skips the
        test where the browser cannot; a browser that fails to is ended, and the next test
        starts another."""
        try:
            return self.browser.set_viewport(width, height, pixel_ratio, touch)
        except Unsupported:
            raise
        except BaseException:
            self.end_the_browser()
            raise

    def reset_screen(self):
        """The browser window's own viewport again, or a new browser."""
        if self._browser is None:
            return
        try:
            self._browser.reset_viewport()
        except BaseException:
            self.end_the_browser()
            raise

    def close(self):
        try:
            self.end_the_browser()
        finally:
            self.server.close()

    def start_a_new_browser(self):
        """A browser that has never loaded the page: some keep what they loaded in memory for
        as long as they run, whatever the server said, and would not find a file gone since."""
        self.end_the_browser()
        self._launch()

    def forget_the_site(self):
        """Unregisters the page's service worker and drops its caches, so that the next visit
        is a first one and gets every file from the server as it is now. A worker that still
        controls the page it was unregistered from lives on until that page goes: the check is
        made from a page loaded afterwards."""
        self.server.extra['forget.html'] = b'<!doctype html><title>forget</title>'

        def forgotten():
            self.browser.navigate(self.server.url + 'forget.html')
            return self.script(
                'return Promise.all([navigator.serviceWorker.getRegistrations().then('
                '(all) => Promise.all(all.map((r) => r.unregister()))),'
                ' caches.keys().then((all) => Promise.all(all.map((c) => caches.delete(c))))])'
                '.then(([workers, caches]) => navigator.serviceWorker.controller === null &&'
                ' workers.length === 0 && caches.length === 0)')
        self.wait_for(forgotten, 'the site to be forgotten')

    def open(self, until_started=True):
        """Opens the page; returns once the program has started its run and shown frame 1 (or,
        not `until_started`, once it runs), or has failed or ended. Input that comes earlier
        may come in the start-up passes, which take the pictures as they arrive: the program
        overrides it as it starts to run."""
        # A browser sends no move to where the mouse already is, and a new page does not learn
        # where that is: the mouse leaves the place a test may have moved it to.
        self.mouse().move_to(0, 0).perform()
        self.browser.navigate(self.server.url)
        # The program shows frame 0 alone until its start-up passes are over.
        started = ('morvane.shown !== null && morvane.shown !== "frame00"'
                   if until_started else 'true')
        self.wait_for(lambda: self.script(
            'return (morvane.state === "running" ? '
            f'{started} : morvane.state !== "loading")'),
            'the program to start')

    def script(self, body):
        return self.browser.script(body)

    # ---------------------------------------------------------------- waiting
    # Generous: the machines these tests run on are shared, and only a failure waits this long.
    def wait_for(self, condition, what, timeout=60):
        """Polls `condition` until it returns something true, and returns that."""
        deadline = time.monotonic() + timeout
        while True:
            result = condition()
            if result:
                return result
            if time.monotonic() > deadline:
                raise AssertionError(f'waited {timeout} s for {what}; the page: {self._account()}')
            time.sleep(0.02)

    def _account(self):
        try:
            status = self.script('return [morvane.state, morvane.shown, morvane.picture, '
                                 'morvane.passes, document.visibilityState,'
                                 ' document.getElementById("notice-text").textContent]')
            last = self.script('return testWatch.drawings.slice(-4).map((d) => d.digest)')
            return f'{status}, last drawn {[frame_digests().get(d, d) for d in last]}'
        except Exception as error:  # the account of a failure must not hide the failure
            return repr(error)

    def status(self):
        """The observer's account of the page: state, the picture last drawn, the one last shown,
        passes."""
        return self.script('return {state: morvane.state, picture: morvane.picture, '
                           'shown: morvane.shown, passes: morvane.passes}')

    # --------------------------------------------------------------- drawings
    def drawings(self, first=0, end=None):
        """Every drawing of a frame other than the one drawn before, so far, in order: the page
        draws a picture that stays shown again sharp, and again as the box changes, which is no
        step. With `first` and `end`, the page's counts of drawings at two moments, those among
        the drawings it made between them. The page digests each after drawing it, and a slow
        one may not have done so before it draws the next: the drawings made by now are waited
        for, not those made meanwhile."""
        count = self.script('return testWatch.drawings.length') if end is None else end

        def digested():
            drawings = digested_drawings(self.script, count)
            return None if drawings is None else (drawings,)
        (drawings,) = self.wait_for(digested, 'the digests of the drawings')
        return frame_steps(drawings, first)

    def canvas_rows(self, rows):
        """Rows `rows` of the canvas's backing store as it holds them: an RGB picture of its width
        x len(rows)."""
        width, encoded = self.script(
            'const canvas = document.getElementById("picture");'
            'const context = canvas.getContext("2d");'
            f'const rows = {json.dumps(list(rows))};'
            'const bytes = rows.map((y) => context.getImageData(0, y, canvas.width, 1).data);'
            'const all = new Uint8Array(bytes.reduce((sum, row) => sum + row.length, 0));'
            'bytes.reduce((at, row) => { all.set(row, at); return at + row.length; }, 0);'
            'let text = "";'
            'for (let at = 0; at < all.length; at += 0x8000) {'
            '  text += String.fromCharCode(...all.subarray(at, at + 0x8000));'
            '}'
            'return [canvas.width, btoa(text)]')
        return Image.frombytes('RGBA', (width, len(rows)), base64.b64decode(encoded)).convert('RGB')

    def sharp_frames_decoded(self):
        """The frames whose pictures at twice the size the page has decoded so far, in order."""
        def digested():
            digests = self.script('return testWatch.sharpDecoded.map((d) => d.digest)')
            return (digests,) if all(digests) else None
        (digests,) = self.wait_for(digested, 'the digests of the sharp pictures decoded')
        return [frame_digests().get(digest) for digest in digests]

    def frames_drawn(self, after_pass=-1):
        """The frame of each drawing so far; with `after_pass`, of those the program made after
        that event pass, which acted on all input that had reached the page by then."""
        return [d.frame for d in self.drawings() if d.passes > after_pass]

    def frame_shown(self):
        drawings = self.drawings()
        return drawings[-1].frame if drawings else None

    def wait_for_frame_other_than(self, frame, timeout=60):
        def other():
            shown = self.frame_shown()
            return (shown,) if shown is not None and shown != frame else None
        (shown,) = self.wait_for(other, f'a frame other than {frame}', timeout)
        return shown

    def wait_for_drawing_of(self, frame):
        """Until the canvas has drawn `frame`, which the program may have shown a while ago."""
        self.wait_for(lambda: frame in self.frames_drawn(), f'frame {frame} drawn')

    def wait_for_passes(self, count):
        """Until `count` more event passes of the program have run."""
        start = self.status()['passes']
        self.wait_for(lambda: self.status()['passes'] >= start + count,
                      f'{count} event passes')

    def settle(self):
        """Until the program has made two more passes and the page has drawn the last picture
        the program showed."""
        self.wait_for_passes(2)
        self.wait_for(lambda: (lambda s: s['shown'] == s['picture'])(self.status()),
                      'the last picture shown to be drawn')

    def settled_frame(self):
        """The frame on the canvas once the program has settled."""
        self.settle()
        return self.frame_shown()

    def frames_drawn_once_settled(self, after_pass, timeout=60):
        """The frames drawn after event pass `after_pass`, once there is one and the program
        has settled."""
        self.wait_for(lambda: self.frames_drawn(after_pass),
                      f'a drawing after event pass {after_pass}', timeout)
        self.settle()
        return self.frames_drawn(after_pass)

    def frames_running(self, after_pass, count):
        """The first `count` frames drawn after event pass `after_pass`."""
        def drawn():
            frames = self.frames_drawn(after_pass)
            return frames[:count] if len(frames) >= count else None
        return self.wait_for(drawn, f'{count} drawings after event pass {after_pass}')

    # ------------------------------------------------------------------ input
    def keys_arrived(self):
        """For each key that reached the page: the frame the program showed last (None before
        the first, for a key a browser still delivers from the page before), and its count of
        event passes."""
        return [(int(k['shown'].removeprefix('frame')) if k['shown'] else None, k['passes'])
                for k in self.script('return testWatch.keys')]

    def clicks_arrived(self):
        """For each click that reached the page, the browser's count of clicks in a row."""
        return self.script('return testWatch.clicks')

    def pointer_arrived(self):
        """For each pointer move, press and release that reached the page, its type and the
        program's count of event passes then."""
        return [(p['type'], p['passes']) for p in self.script('return testWatch.pointer')]

    def send_pointer(self, pointer, releases=1):
        """Performs `pointer`'s actions; returns, once the page has its `releases` releases,
        the program's count of event passes as the last came."""
        before = len(self.pointer_arrived())
        pointer.perform()

        def released():
            passes = [p for kind, p in self.pointer_arrived()[before:] if kind == 'pointerup']
            return (passes[-1],) if len(passes) >= releases else None
        (passes,) = self.wait_for(released, f'{releases} pointer releases')
        return passes

    def type(self, *keys):
        """Types into the element with the keyboard focus, holding down the modifiers among the
        keys while it types the others; returns once the page has the keys, with what the last
        one found there (keys_arrived)."""
        before = len(self.keys_arrived())
        modifiers = [k for k in keys if k in MODIFIERS]
        typed = [k for k in keys if k not in MODIFIERS]
        actions = ([{'type': 'keyDown', 'value': m} for m in modifiers] +
                   [{'type': kind, 'value': k} for k in typed for kind in ('keyDown', 'keyUp')] +
                   [{'type': 'keyUp', 'value': m} for m in reversed(modifiers)])
        self.browser.perform([{'type': 'key', 'id': 'keyboard', 'actions': actions}])
        count = len(keys)
        self.wait_for(lambda: len(self.keys_arrived()) >= before + count, f'the keys {keys!r}')
        return self.keys_arrived()[-1]

    def mouse(self):
        return Pointer(self.browser, 'mouse')

    def finger(self):
        """A touch screen's pointer."""
        return Pointer(self.browser, 'touch')

    def viewport_point(self, x, y):
        """The viewport's CSS pixel that lies over picture pixel x, y, wherever the page puts the
        canvas and whatever size it shows it at; outside the picture for x, y outside it. Input
        comes at whole CSS pixels, and the canvas may begin between two (at 91.25 in Firefox,
        where the middle of its first row, cut down to a whole pixel, lies above it): the first
        whole one in the picture pixel, or, where that is narrower than a CSS pixel, the one
        nearest its middle."""
        left, top, width, height = self.script(
            'const box = document.getElementById("picture").getBoundingClientRect();'
            'return [box.left, box.top, box.width, box.height]')

        def within(start, size, pixel, pixels):
            begins = start + pixel * size / pixels
            ends = start + (pixel + 1) * size / pixels
            first = math.ceil(begins)
            return first if first < ends else round((begins + ends) / 2)
        return (within(left, width, x, CANVAS_WIDTH), within(top, height, y, CANVAS_HEIGHT))

    def middle_of(self, selector):
        """The viewport's CSS pixel in the middle of the element `selector` finds."""
        return self.script(
            f'const box = document.querySelector({json.dumps(selector)}).getBoundingClientRect();'
            'return [Math.floor(box.left + box.width / 2), Math.floor(box.top + box.height / 2)]')

    def move_pointer(self, x, y):
        """To picture pixel x, y."""
        self.mouse().move_to(*self.viewport_point(x, y)).perform()

    def click(self):
        """Returns the program's count of event passes as the click came."""
        return self.send_pointer(self.mouse().down().up())

    def click_on(self, selector):
        """A mouse click in the middle of the element `selector` finds."""
        self.mouse().move_to(*self.middle_of(selector)).down().up().perform()

    def tap(self, x, y, times=1, apart_s=0.15):
        """Taps `times` times at viewport point x, y; returns the program's count of event
        passes as the last tap came."""
        finger = self.finger().move_to(x, y)
        for tap in range(times):
            if tap > 0:
                finger.pause(apart_s)
            finger.down().up()
        return self.send_pointer(finger, times)

    def drag_finger(self, points):
        """A finger put down at the first of `points` (picture pixels), moved through the others
        and lifted; returns the program's count of event passes as it was lifted."""
        finger = self.finger().move_to(*self.viewport_point(*points[0])).down()
        for point in points[1:]:
            finger.move_to(*self.viewport_point(*point))
        return self.send_pointer(finger.up())

    # ------------------------------------------------------------------- pace
    def watch_pace(self, passes):
        """What the page did over its next `passes` event passes, from its own log."""
        count = ('return [morvane.passes, testWatch.drawings.length, testWatch.frames.length,'
                 ' testWatch.timers.length]')
        before = self.script(count)
        self.wait_for(lambda: self.status()['passes'] >= before[0] + passes,
                      f'{passes} event passes')
        after = self.script(count)
        frames = self.script(f'return testWatch.frames.slice({before[2]}, {after[2]})')
        timers = self.script(f'return testWatch.timers.slice({before[3]}, {after[3]})'
                             '.filter((t) => t.fired !== null).map((t) => [t.due, t.fired])')
        return PaceWatch(after[0] - before[0], self.drawings(before[1], after[1]), frames,
                         timers)
