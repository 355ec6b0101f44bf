"""The web page in a browser, as a visitor meets it: the real page, program and browser, with
real keyboard and pointer input sent over WebDriver. The same tests for each engine
(MORVANE_WEB_BROWSER: chromium, firefox or webkit)."""

import math
import statistics
import time
import unittest

from selenium.webdriver.common.keys import Keys

from page_picture import CANVAS_HEIGHT, CANVAS_WIDTH, pause_counts, pause_ms, pointer_for
from page_session import (CAPTION, PageSession, back, distance, forward, mean_difference,
                          sharp_frame_rows)

# The start-up pace: frame 1 stays five seconds. Its pause begins after the page has loaded and
# the canvas may draw frame 1 late on a loaded machine, so the pause is bounded from navigation
# start: frame 2 cannot be drawn earlier.
START_UP_PAUSE_S = 5
START_UP_PAUSE_MS = 5000
ENDED_TEXT = 'Morvane has ended.'
# Passes a pace is judged over.
PACE_PASSES = 40
# How long a picture stays shown before the page draws it, or the step from it, sharp.
STILL_MS = 100
# About 64 ms a frame (k = 12,739): every picture is drawn, and a stop is told from a step.
SLOW_CORNER = (1017, 735)


class SessionTest(unittest.TestCase):
    """One browser for the class; each test opens the page afresh."""

    session_options = {}

    @classmethod
    def setUpClass(cls):
        cls.page = PageSession(**cls.session_options)

    @classmethod
    def tearDownClass(cls):
        cls.page.close()

    def setUp(self):
        self.page.server.reset()
        self.page.forget_the_site()
        self.page.open()

    def expect_running(self, direction, after_pass):
        """Input that reached the page by event pass `after_pass` has the program run: each of
        the next pictures drawn is the one after the one before in `direction`. Judged from the
        page's log of every drawing, at any pace."""
        frames = self.page.frames_running(after_pass, 5)
        self.assertEqual([distance(a, b) for a, b in zip(frames, frames[1:])], [direction] * 4,
                         f'frames drawn after event pass {after_pass}: {frames}')

    def expect_step(self, key, start, end):
        _, passes = self.page.type(key)
        self.assertEqual(self.page.frames_drawn_once_settled(passes), [end],
                         f'{key!r} from frame {start}')

    def stop_at_fastest_pace(self):
        """Space and the pointer at the top-left corner (a pause of one count): the start-up run
        steps one frame on from where Space found it, and stops. Returns that frame."""
        shown, passes = self.page.type(' ')
        self.page.move_pointer(0, 0)
        self.assertEqual(self.page.frames_drawn_once_settled(passes, START_UP_PAUSE_S + 60),
                         [forward(shown)], f'Space at frame {shown}')
        return forward(shown)

    def start_running_slowly(self):
        """The run forward, at about 64 ms a frame."""
        self.page.move_pointer(*SLOW_CORNER)
        _, passes = self.page.type('+')
        self.expect_running(+1, passes)

    def expect_pace(self, k, direction, what):
        """Each pass shows its picture in a display frame of its own: every picture drawn is the
        one after the one before in the run's `direction`, and a pass lasts its pause, or one
        display frame when that is longer. Judged from the page's own log, at any read rate:
        no pass is shorter, and together they are no longer than what held the page up
        explains: its timers that fired late, display frames the browser did not give or ran
        late."""
        pause = pause_ms(k)
        watches = []
        # Only the upper bound may be missed on a loaded machine, where what held the page up
        # is not all seen: another watch then.
        for _ in range(3):
            watch = self.page.watch_pace(PACE_PASSES)
            drawings = watch.drawings
            frames = [d.frame for d in drawings]
            self.assertGreater(len(frames), PACE_PASSES // 2, what)
            self.assertEqual([distance(a, b) for a, b in zip(frames, frames[1:])],
                             [direction] * (len(frames) - 1), f'{what}: frames drawn {frames}')
            self.assertLessEqual(abs(len(frames) - watch.passes), 1,
                                 f'{what}: {watch.passes} passes drew {len(frames)} pictures')
            display = [d.display_frame for d in drawings]
            self.assertEqual(display, sorted(set(display)),
                             f'{what}: two pictures in one display frame')
            # A run faster than that shows the pictures of the picture's size; only a step
            # from one that stayed, as where the machine held it up, is drawn sharp. Timers
            # may fire a millisecond early by the page's clock.
            for before, drawing in zip(drawings, drawings[1:]):
                if drawing.sharp:
                    self.assertGreaterEqual(drawing.time - before.time, STILL_MS - 1,
                                            f'{what}: frame {drawing.frame} drawn sharp')
            intervals = len(drawings) - 1
            span = drawings[-1].time - drawings[0].time
            # Each pause ends a pause's length after the one before, or later; each picture is
            # drawn after the pause before it: between the first drawing and the last lie all
            # the pauses but the last's.
            self.assertGreaterEqual(span, (intervals - 1) * pause,
                                    f'{what}: {intervals} passes in {span:.1f} ms')

            refresh = statistics.median(b - a for a, b in zip(watch.frames, watch.frames[1:]))
            given = [f for f in watch.frames if display[0] < f <= display[-1]]
            late = [fired - due for due, fired in watch.timers
                    if drawings[0].time < fired <= drawings[-1].time and fired - due > 1]
            ran_late = [d.time - d.display_frame for d in drawings[1:]]
            if pause > refresh:
                # The pauses keep to their schedule through a late pass, unless the pass ends
                # past the next pause's end: what a late timer, a frame not given or one whose
                # callbacks ran late adds, less the pause.
                not_given = sum(b - a - refresh for a, b in zip(given, given[1:])
                                if b - a > 1.5 * refresh)
                held_up = (sum(late) + not_given + refresh + max(ran_late) +
                           sum(max(0, lag - (pause - refresh)) for lag in ran_late))
                ratio = (span - held_up) / (intervals * pause)
            else:
                # One display frame a pass: a late timer may cost its pass the frames it is
                # late by and one; so may callbacks that ran more than a frame late.
                held_up = (sum(1 + int(lag / refresh) for lag in late) +
                           sum(1 + int(lag / refresh) for lag in ran_late if lag > refresh))
                ratio = (len(given) - held_up) / intervals
            watches.append((round(ratio, 3), intervals, round(span), len(given), len(late),
                            round(refresh, 1)))
            if ratio <= 1.05:
                return
        self.fail(f'{what}: the passes took longer than their pace; (their length over the '
                  'pace, net of what held the page up; passes; ms; display frames; late timers; '
                  f'display frame ms) of {watches}')

    def double_click_on_the_picture(self):
        """On a loaded machine the browser may take the second click long after the first, as a
        click of its own: the page is then in scrub mode or back, and the double-click tried
        again."""
        for _ in range(3):
            clicks = len(self.page.clicks_arrived())
            self.page.mouse().move_to(*self.page.viewport_point(500, 300)).down().up().pause(
                0.15).down().up().perform()
            self.page.wait_for(lambda: len(self.page.clicks_arrived()) >= clicks + 2, 'clicks')
            if self.page.clicks_arrived()[clicks:] == [1, 2]:
                return
        self.fail(f'the browser saw no double-click: clicks {self.page.clicks_arrived()}')

    def expect_ended(self, text):
        self.page.wait_for(lambda: self.page.status()['state'] in ('ended', 'failed'),
                           'the program to end')
        notice = self.page.script(
            'const n = document.getElementById("notice");'
            'return [n.hidden, document.getElementById("notice-text").textContent,'
            ' document.getElementById("start-again").offsetHeight > 0]')
        self.assertEqual(notice, [False, text, True])


class PageTest(SessionTest):
    def test_opens_with_the_caption_and_plays_from_frame_zero_exactly(self):
        self.page.wait_for(lambda: len(self.page.drawings()) >= 3, 'three drawings',
                           timeout=START_UP_PAUSE_S + 60)
        drawings = self.page.drawings()
        frames = [d.frame for d in drawings]
        # Frame 0 first, then frame 1 for the start-up pause, then on: each pixel as decoded here.
        self.assertEqual(frames[:3], [0, 1, 2])
        self.assertGreaterEqual(drawings[2].time, START_UP_PAUSE_MS)
        print(f'first picture {drawings[0].time:.0f} ms after navigation start')

        self.assertEqual(self.page.script('return document.title'),
                         CAPTION.replace(' ' * 16, '\u00a0' * 16).replace(' ' * 6, '\u00a0' * 6))
        canvas = self.page.script(
            'const c = document.getElementById("picture"); const box = c.getBoundingClientRect();'
            'return {width: c.width, height: c.height, shownWidth: box.width,'
            ' shownHeight: box.height, label: c.getAttribute("aria-label")}')
        # Room enough: one CSS pixel a picture pixel.
        self.assertEqual((canvas['width'], canvas['height'], canvas['shownWidth'],
                          canvas['shownHeight']), (CANVAS_WIDTH, CANVAS_HEIGHT) * 2)
        for words in ('animation', 'Esc quit', 'pointer', 'double-click quits'):
            self.assertIn(words, canvas['label'])

    def test_keys_typed_during_a_pause_act_after_it_and_space_does_not_scroll(self):
        # A viewport too low for the picture and the text below it, so that the page could
        # scroll; the page opened again in it, so that Space comes early in the start-up pause.
        self.addCleanup(self.page.reset_screen)
        _, height = self.page.emulate_screen(500, 120)
        self.page.open()
        self.assertGreater(self.page.script('return document.documentElement.scrollHeight'),
                           height)
        # The program's start-up passes are 23, then comes the pause after frame 1.
        self.assertEqual(self.page.type(' '), (1, 23), 'Space came after the start-up pause')
        self.assertEqual(self.page.script('return scrollY'), 0, 'Space scrolled the page')

        # Space stops the start-up run one frame on, at the end of the pause.
        self.assertEqual(self.page.frames_drawn_once_settled(23, START_UP_PAUSE_S + 60), [2])
        self.assertGreaterEqual(self.page.drawings()[-1].time, START_UP_PAUSE_MS)

        # A key the page leaves to the browser does scroll it.
        self.page.type(Keys.END)
        self.page.wait_for(lambda: self.page.script('return scrollY') > 0, 'End to scroll')


class KeysTest(SessionTest):
    def setUp(self):
        super().setUp()
        self.stopped_at = self.stop_at_fastest_pace()

    def test_step_keys_move_one_frame_either_way(self):
        frame = self.stopped_at
        for key, by in ((' ', 1), ('*', 1), ('.', 1), ('/', -1), ('/', -1), ('/', -1), ('/', -1),
                        ('/', -1), ('.', 1)):
            self.expect_step(key, frame, forward(frame, by % 24))
            frame = forward(frame, by % 24)

    def test_other_keys_and_keys_with_modifiers_change_nothing(self):
        for keys in (('a',), ('A',), ('0',), (Keys.ENTER,), (Keys.TAB,), (Keys.BACKSPACE,),
                     (Keys.ARROW_LEFT,), (Keys.F2,), (Keys.CONTROL, '.'), (Keys.ALT, '.'),
                     (Keys.META, '.')):
            self.page.type(*keys)
            self.assertEqual(self.page.settled_frame(), self.stopped_at,
                             f'{keys!r} changed the frame')
        self.assertTrue(self.page.script('return document.activeElement.id === "picture"'),
                        'a key moved the focus off the canvas')
        self.expect_step('.', self.stopped_at, forward(self.stopped_at))

    def test_run_keys_run_and_step_keys_stop(self):
        self.start_running_slowly()

        reached, _ = self.page.type('/')  # a stop during a commanded run keeps the frame reached
        stopped = self.page.settled_frame()
        self.assertIn(stopped, (reached, forward(reached)))

        _, passes = self.page.type('-')
        self.expect_running(-1, passes)
        reached, _ = self.page.type('.')
        stopped = self.page.settled_frame()
        self.assertIn(stopped, (reached, back(reached)))

        _, passes = self.page.type(',')
        self.expect_running(+1, passes)

    def test_escape_ends_the_program_on_its_last_picture(self):
        self.page.type(Keys.ESCAPE)
        self.expect_ended(ENDED_TEXT)
        drawings = len(self.page.drawings())
        passes = self.page.status()['passes']
        self.page.type('.')
        time.sleep(0.5)  # what would follow if the page still took input; nothing may
        self.assertEqual(len(self.page.drawings()), drawings)
        self.assertEqual(self.page.status()['passes'], passes)
        self.assertEqual(self.page.frame_shown(), self.stopped_at)


class PointerTest(SessionTest):
    def test_click_scrubs_and_a_second_click_resumes_the_run(self):
        self.start_running_slowly()

        self.page.click()  # scrub mode; the forward run is saved
        self.page.move_pointer(0, 100)  # stops the run where it is
        frame = self.page.settled_frame()
        for x, y, by in ((40, 200, 1), (40, 300, 1), (120, 300, 1), (120, 150, -1)):
            self.page.move_pointer(x, y)
            expected = forward(frame, by % 24)
            self.assertEqual(self.page.wait_for_frame_other_than(frame), expected,
                             f'move to {x}, {y}')
            self.assertEqual(self.page.settled_frame(), expected, 'one move stepped twice')
            frame = expected

        passes = self.page.click()  # speed mode, the forward run again
        self.expect_running(+1, passes)

    def test_a_move_of_one_device_pixel_scrubs_one_frame(self):
        """At two device pixels a CSS pixel, a move of half a CSS pixel is a move: up steps
        back, sideways and down forward. Only Chromium's own protocol moves the pointer by less
        than a CSS pixel."""
        if not hasattr(self.page.browser, 'devtools'):
            self.skipTest('only Chromium moves the pointer by a device pixel')
        self.addCleanup(self.page.reset_screen)
        self.page.emulate_screen(1200, 1000, 2)
        self.page.open()
        self.start_running_slowly()
        self.page.click()  # scrub mode
        self.page.move_pointer(120, 150)
        frame = self.page.settled_frame()
        x, y = self.page.viewport_point(120, 150)
        for dx, dy, by in ((0, -0.5, -1), (0, -1, -1), (0.5, -1, 1), (0.5, -0.5, 1)):
            self.page.browser.devtools('Input.dispatchMouseEvent', type='mouseMoved', x=x + dx,
                                       y=y + dy)
            expected = forward(frame, by % 24)
            self.assertEqual(self.page.wait_for_frame_other_than(frame), expected,
                             f'move to {x + dx}, {y + dy}')
            self.assertEqual(self.page.settled_frame(), expected, 'one move stepped twice')
            frame = expected

    def test_a_release_off_the_picture_makes_no_click(self):
        self.start_running_slowly()
        passes = self.page.send_pointer(
            self.page.mouse().move_to(*self.page.viewport_point(500, 300)).down().move_to(
                *self.page.viewport_point(500, CANVAS_HEIGHT + 60)).up())
        # Still speed mode: a move sets the pace and the run goes on.
        self.page.move_pointer(*SLOW_CORNER)
        self.expect_running(+1, passes)

    def test_a_double_click_at_human_pace_ends_the_program(self):
        self.double_click_on_the_picture()
        self.expect_ended(ENDED_TEXT)
        # The canvas keeps the last picture drawn.
        self.assertEqual(self.page.status()['picture'], f'frame{self.page.frame_shown():02d}')


class PaceTest(SessionTest):
    def test_every_picture_is_drawn_in_order_at_the_pace_or_the_display_rate(self):
        # The bottom-right corner (k = 12,739: 63.7 ms), 15 ms, 5 ms backward, the top-left
        # corner (k = 0: one count).
        for point, key in ((SLOW_CORNER, '+'), (pointer_for(3000), '+'), (pointer_for(1000), '-'),
                           ((0, 0), '+')):
            k = pause_counts(*point)
            with self.subTest(k=k):
                self.page.move_pointer(*point)
                self.page.type(key)
                self.page.wait_for_passes(2)  # the pause running at the old pace
                self.expect_pace(k, 1 if key == '+' else -1, f'k = {k}')


class PageInputTest(SessionTest):
    def test_keys_reach_the_program_wherever_the_focus_is_and_tab_leaves_the_picture(self):
        frame = self.stop_at_fastest_pace()
        # A click on the text below the picture leaves the focus to the page itself.
        self.page.click_on('#controls')
        self.assertEqual(self.page.script('return document.activeElement.tagName'), 'BODY')
        self.expect_step('.', frame, forward(frame))

        focus = ('const c = document.getElementById("picture");'
                 'return [document.activeElement === c, c.matches(":focus-visible")]')
        self.page.type(Keys.TAB)
        self.assertEqual(self.page.script(focus), [True, True], 'Tab to the picture shows no ring')
        self.page.type(Keys.TAB)
        with self.subTest('Tab leaves the picture, the only element Tab reaches'):
            if self.page.browser.tab_wraps_around_the_page:
                self.skipTest(self.page.browser.tab_wraps_around_the_page)
            self.assertEqual(self.page.script(focus), [False, False], 'Tab is kept by the picture')
        self.assertEqual(self.page.settled_frame(), forward(frame), 'Tab changed the frame')
        self.expect_step('/', forward(frame), frame)
        with self.subTest('Shift+Tab comes back to the picture'):
            # Past the page's last element a browser may take the focus into its own toolbar, as
            # Firefox does: WebDriver's keys go to the page, never there.
            if not self.page.script('return document.hasFocus()'):
                self.skipTest("Tab took the focus to the browser's toolbar, which WebDriver's keys "
                              'do not reach: Shift+Tab cannot bring it back')
            self.page.type(Keys.SHIFT, Keys.TAB)
            self.assertEqual(self.page.script(focus), [True, True], 'Shift+Tab does not come back')
        self.assertEqual(self.page.settled_frame(), frame, 'Tab or Shift+Tab changed the frame')

    def test_an_error_of_another_script_leaves_the_program_running(self):
        self.page.script('setTimeout(() => { throw new Error("not the page\'s own"); })')
        self.page.wait_for_passes(1)
        frame = self.stop_at_fastest_pace()
        self.assertEqual(self.page.status()['state'], 'running')
        self.assertTrue(self.page.script('return document.getElementById("notice").hidden'))
        self.expect_step('.', frame, forward(frame))


    def test_an_error_of_the_pages_own_script_ends_the_program_at_once(self):
        self.stop_at_fastest_pace()
        # A picture the page does not have, drawn: the page's script fails in its own code.
        self.page.script('setTimeout(() => { morvanePage.present("frame99", 0); });')
        self.page.wait_for(lambda: self.page.status()['state'] == 'failed', 'the failure')
        self.assertTrue(self.page.script(
            'return document.getElementById("notice-text").textContent')
            .startswith('Morvane stopped: '))
        passes = self.page.status()['passes']
        time.sleep(0.5)
        self.assertEqual(self.page.status()['passes'], passes, 'the loop went on')


class TouchTest(SessionTest):
    """A phone: a touch screen, no keyboard, 390 x 844 CSS pixels at three device pixels each."""

    session_options = {'phone': True}

    def press(self, label):
        """Taps the button under the picture whose accessible name is `label`; returns the
        program's count of event passes as the tap came."""
        return self.page.tap(*self.page.middle_of(f'button[aria-label="{label}"]'))

    def stop_with_the_step_button(self):
        """The start-up run stopped one frame on, at the fastest pace (set with a finger)."""
        shown = 1
        passes = self.press('Stop, or step forward')
        self.page.drag_finger([(500, 300), (0, 0)])
        self.assertEqual(self.page.frames_drawn_once_settled(passes, START_UP_PAUSE_S + 60),
                         [forward(shown)])
        return forward(shown)

    def test_the_buttons_type_the_keys_and_say_how_to_use_a_finger(self):
        buttons = self.page.script(
            'return [...document.querySelectorAll("#typing-buttons button")].map((b) =>'
            ' [b.getAttribute("aria-label"), b.textContent.trim(), b.offsetHeight])')
        self.assertEqual([label for label, _, _ in buttons],
                         ['Run backward', 'Stop, or step back', 'Stop, or step forward',
                          'Run forward', 'Quit'])
        for label, text, height in buttons:
            self.assertTrue(text, f'{label} has no visible label')
            self.assertGreaterEqual(height, 44, f'{label} is too small to tap')
        self.assertIn('finger', self.page.script(
            'return document.getElementById("controls").innerText'))

        frame = self.stop_with_the_step_button()
        passes = self.press('Stop, or step forward')
        self.assertEqual(self.page.frames_drawn_once_settled(passes), [forward(frame)])
        passes = self.press('Stop, or step back')
        self.assertEqual(self.page.frames_drawn_once_settled(passes), [frame])
        self.page.drag_finger([(500, 300), (1017, 735)])  # about 64 ms a frame
        self.expect_running(-1, self.press('Run backward'))
        self.expect_running(+1, self.press('Run forward'))
        self.press('Quit')
        self.expect_ended(ENDED_TEXT)

    def test_a_tap_switches_to_scrubbing_and_a_double_tap_ends_nothing(self):
        self.stop_with_the_step_button()
        self.page.drag_finger([(500, 300), (1017, 735)])
        self.expect_running(+1, self.press('Run forward'))

        self.page.tap(*self.page.viewport_point(500, 300))  # scrub mode, the run saved
        self.page.drag_finger([(500, 100), (500, 200)])  # stops the run where it is
        frame = self.page.settled_frame()
        # A drag steps once a pass while it lasts: on, for a drag down; back, for one up. The
        # finger lands as it moves, down or up from where the last move ended, and may land in
        # a pass of its own: it lands on the drag's way.
        self.page.drag_finger([(500, 250), (500, 450)])
        dragged_to = self.page.settled_frame()
        self.assertGreater(distance(frame, dragged_to), 0, f'from {frame} to {dragged_to}')
        self.assertEqual(self.page.settled_frame(), dragged_to, 'a drag left it running')
        self.page.drag_finger([(500, 400), (500, 250)])
        self.assertLess(distance(dragged_to, self.page.settled_frame()), 0, 'no step back')

        passes = self.page.tap(*self.page.viewport_point(500, 300))  # the forward run again
        self.expect_running(+1, passes)

        # Two taps in quick succession: two clicks at most, and the program goes on.
        self.page.tap(*self.page.viewport_point(500, 300), times=2)
        self.page.wait_for_passes(3)
        self.assertEqual(self.page.status()['state'], 'running')
        self.assertTrue(self.page.script('return document.getElementById("notice").hidden'))


class LayoutTest(SessionTest):
    """The whole picture in the viewport at every size, the text below it in view, and the
    pointer's place on the picture setting the same pace at any scale."""

    def corner_pace(self, corner):
        """The viewport pixel nearest `corner` of the canvas that lies on it, and the k the
        place under it gives: in picture pixels, cut down to a device pixel's part of one."""
        left, top, width, height, ratio = self.page.script(
            'const box = document.getElementById("picture").getBoundingClientRect();'
            'return [box.left, box.top, box.width, box.height, devicePixelRatio]')
        x = math.ceil(left) if corner == 'top left' else math.ceil(left + width) - 1
        y = math.ceil(top) if corner == 'top left' else math.ceil(top + height) - 1
        picture = (math.floor((x - left) * CANVAS_WIDTH / width * ratio) / ratio,
                   math.floor((y - top) * CANVAS_HEIGHT / height * ratio) / ratio)
        return (x, y), pause_counts(*picture)

    def test_the_picture_fits_and_its_corners_give_the_fastest_and_slowest_pace(self):
        self.addCleanup(self.page.reset_screen)
        for width, height, ratio, touch in ((390, 844, 3, True), (1366, 768, 1, False),
                                            (1366, 768, 2, False), (2560, 1440, 1, False)):
            with self.subTest(viewport=f'{width}x{height}', ratio=ratio):
                # Checked at the size the browser gives where it cannot give the one asked for.
                width, height = self.page.emulate_screen(width, height, ratio, touch)
                self.page.open()
                box = self.page.script(
                    'const r = (id) => document.getElementById(id).getBoundingClientRect();'
                    'const [p, c] = [r("picture"), r("controls")];'
                    'return [p.left, p.top, p.right, p.bottom, c.bottom]')
                left, top, right, bottom, text_bottom = box
                self.assertGreaterEqual(min(left, top), 0, box)
                self.assertLessEqual((right, bottom), (width, height), box)
                self.assertLessEqual(right - left, CANVAS_WIDTH)
                self.assertAlmostEqual((right - left) / (bottom - top),
                                       CANVAS_WIDTH / CANVAS_HEIGHT, delta=0.01)
                if width >= 1366:
                    self.assertLessEqual(text_bottom, height, 'the text is below the fold')

                self.page.type('+')
                for corner in ('bottom right', 'top left'):
                    point, k = self.corner_pace(corner)
                    self.page.mouse().move_to(*point).perform()
                    self.page.wait_for_passes(2)
                    self.expect_pace(k, +1, f'{corner}, k = {k:.0f}')

    def test_the_picture_lies_on_whole_device_pixels_and_its_corner_pixels_take_clicks(self):
        """Wherever the page's centring and the text below put it, the picture's box lies on
        whole device pixels, and a click on each of its corners is a click."""
        self.addCleanup(self.page.reset_screen)
        # In 1100 x 904 the text below the picture is 67.5 pixels tall, which would put the
        # picture's top at 43.25.
        for width, height, ratio in ((1100, 904, 1), (1366, 768, 1), (1100, 904, 2),
                                     (1000, 700, 1.5)):
            with self.subTest(viewport=f'{width}x{height}', ratio=ratio):
                self.page.emulate_screen(width, height, ratio)
                self.page.open()
                *box, dpr = self.page.script(
                    'const b = document.getElementById("picture").getBoundingClientRect();'
                    'return [b.left, b.top, b.right, b.bottom, devicePixelRatio]')
                self.assertEqual(dpr, ratio)
                for edge in box:
                    self.assertAlmostEqual(edge * ratio, round(edge * ratio), delta=0.02,
                                           msg=f'box {box}')
                # The CSS pixels at the corners, which at one device pixel a CSS pixel are the
                # corner pixels themselves.
                left, top, right, bottom = (math.ceil(edge - 0.01) for edge in box)
                self.expect_clicks_on_the_corners(left, top, right - 1, bottom - 1)

    def test_a_picture_that_stays_is_drawn_sharp_where_the_box_has_more_device_pixels(self):
        """Where the picture's box has more device pixels across than the picture has, a picture
        that stays shown is drawn again from the frame at twice the size, on a backing store of
        the box's device pixels, and its neighbours are made ready: a step either way is sharp
        at once. Where it has not, the canvas keeps the picture area's pixels and the pictures
        at twice the size are never asked for."""
        self.addCleanup(self.page.reset_screen)
        # 1200 x 1000 leaves the box 1018 CSS pixels wide: at two device pixels a CSS pixel, the
        # frames at twice the size are drawn 1:1; at one and a half, in 1000 x 700, scaled down.
        for width, height, ratio in ((1200, 1000, 1), (1200, 1000, 2), (1000, 700, 1.5)):
            with self.subTest(viewport=f'{width}x{height}', ratio=ratio):
                self.page.emulate_screen(width, height, ratio)
                self.page.server.asked.clear()
                self.page.open()
                frame = self.stop_at_fastest_pace()
                box = tuple(self.page.script(
                    'const box = document.getElementById("picture").getBoundingClientRect();'
                    'return [box.width, box.height].map((size) =>'
                    ' Math.round(size * devicePixelRatio))'))
                backing_store = ('const canvas = document.getElementById("picture");'
                                 'return [canvas.width, canvas.height]')
                self.assertEqual(box[0] > CANVAS_WIDTH, ratio > 1, f'the box: {box}')
                if ratio == 1:
                    # Stopped at the fastest pace, a pass lasts a display frame or more: thirty
                    # outlast the while after which a picture that stays is drawn sharp.
                    self.page.wait_for_passes(30)
                    self.assertEqual(tuple(self.page.script(backing_store)),
                                     (CANVAS_WIDTH, CANVAS_HEIGHT))
                    self.assertEqual(self.page.sharp_frames_decoded(), [])
                    self.assertFalse([name for name in self.page.server.asked
                                      if name.startswith('pictures-2x.')])
                    continue

                self.page.wait_for(lambda: self.page.script(backing_store)[0] != CANVAS_WIDTH,
                                   f'frame {frame} drawn sharp')
                self.assertEqual(tuple(self.page.script(backing_store)), box)
                # Rows through the crank and the rod, which move from frame to frame. Browsers'
                # decoders and scalers differ from Pillow's by a little; a neighbour differs by
                # far more.
                rows = [round(y * box[1] / CANVAS_HEIGHT) for y in range(160, 400, 10)]
                shown = self.page.canvas_rows(rows)
                differences = [mean_difference(shown, sharp_frame_rows(f, *box, rows))
                               for f in (frame, forward(frame))]
                self.assertLess(differences[0], 3, f'from frame {frame}, then its neighbour: '
                                f'{differences}')
                self.assertLess(4 * differences[0], differences[1], differences)
                # Drawn from the file of the frame shown: no step.
                self.assertEqual(self.page.frame_shown(), frame)

                for key, at, to in (('.', frame, forward(frame)), ('/', forward(frame), frame)):
                    near = {back(at), at, forward(at)}
                    self.page.wait_for(lambda: near <= set(self.page.sharp_frames_decoded()),
                                       f'frames {near} at twice the size decoded')
                    _, passes = self.page.type(key)
                    self.assertEqual(self.page.frames_drawn_once_settled(passes), [to], key)
                    first = next(d for d in self.page.drawings() if d.passes > passes)
                    self.assertTrue(first.sharp, f'{key!r} to frame {to} drew it blurred first')

    def expect_clicks_on_the_corners(self, left, top, right, bottom):
        """Clicks on the corner pixels in turn, each from a stop: one that is a click switches
        to scrubbing or back, which tells whether a sideways move of one pixel then steps."""
        frame = self.stop_at_fastest_pace()
        # Away from the top-left corner first: a browser may send no move to where the pointer
        # is.
        self.assertEqual(self.frames_drawn_after(
            self.page.mouse().move_to(*self.page.viewport_point(500, 300)), 1), [])
        scrubbing = False
        for corner, beside in (((left, top), (left + 1, top)), ((right, top), (right - 1, top)),
                               ((left, bottom), (left + 1, bottom)),
                               ((right, bottom), (right - 1, bottom))):
            # Sideways or down, a move steps forward while scrubbing.
            for what, pointer, events, steps in (
                    (f'the move to {corner}', self.page.mouse().move_to(*corner), 1, scrubbing),
                    (f'the click at {corner}', self.page.mouse().down().up(), 2, False),
                    (f'the move beside {corner}', self.page.mouse().move_to(*beside), 1,
                     not scrubbing)):
                expected = [forward(frame)] if steps else []
                self.assertEqual(self.frames_drawn_after(pointer, events), expected, what)
                frame = forward(frame) if steps else frame
            scrubbing = not scrubbing

    def frames_drawn_after(self, pointer, events):
        """Sends `pointer`'s actions, which make `events` pointer events; the frames drawn
        after the event pass that took the first, once the program has settled."""
        before = len(self.page.pointer_arrived())
        pointer.perform()
        self.page.wait_for(lambda: len(self.page.pointer_arrived()) >= before + events,
                           f'{events} pointer events')
        self.page.settle()
        return self.page.frames_drawn(self.page.pointer_arrived()[before][1])


if __name__ == '__main__':
    unittest.main()
