"""The web page in headless Chromium, as a visitor meets it: the real page, program and browser,
with real keyboard and pointer input sent over WebDriver."""

import os
import time
import unittest

from selenium.webdriver.common.keys import Keys

from page_session import (CANVAS_HEIGHT, CANVAS_WIDTH, CAPTION, PageSession, back, distance,
                          forward)

# The start-up pace: frame 1 stays five seconds. Its pause begins after the page has loaded and
# the canvas may draw frame 1 late on a loaded machine, so the pause is bounded from navigation
# start: frame 2 cannot be drawn earlier.
START_UP_PAUSE_S = 5
START_UP_PAUSE_MS = 5000
ENDED_TEXT = 'Morvane has ended. Reload the page to start it again.'
# About 64 ms a frame (k = 12,740): every picture is drawn, and a stop is told from a step.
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
        self.page.open()

    def expect_running(self, direction):
        """A key acts at the end of the current pause: the first change may belong to the run
        before, the later ones must all go `direction`."""
        seen = self.page.watch_changes(5)
        for before, after in zip(seen[1:], seen[2:]):
            self.assertGreater(distance(before, after) * direction, 0, f'frames seen: {seen}')

    def expect_step(self, key, start, end):
        self.page.type(key)
        self.assertEqual(self.page.wait_for_frame_other_than(start), end,
                         f'{key!r} from frame {start}')
        self.assertEqual(self.page.settled_frame(), end, f'{key!r} moved more than once')

    def stop_at_fastest_pace(self):
        """Space and the pointer at the top-left corner (a pause of one count): the start-up run
        steps one frame on from where Space found it, and stops. Returns that frame."""
        shown, _ = self.page.type(' ')
        self.page.move_pointer(0, 0)
        self.page.wait_for_drawing_of(shown)
        self.assertEqual(self.page.wait_for_frame_other_than(shown, START_UP_PAUSE_S + 20),
                         forward(shown))
        self.assertEqual(self.page.settled_frame(), forward(shown))
        return forward(shown)

    def start_running_slowly(self):
        """The run forward, at about 64 ms a frame."""
        self.page.move_pointer(*SLOW_CORNER)
        self.page.type('+')
        self.expect_running(+1)

    def expect_ended(self, text):
        self.page.wait_for(lambda: self.page.status()['state'] in ('ended', 'failed'),
                           'the program to end')
        notice = self.page.script(
            'const n = document.getElementById("notice"); return [n.hidden, n.textContent]')
        self.assertEqual(notice, [False, text])


class PageTest(SessionTest):
    def test_opens_with_the_caption_and_plays_from_frame_zero_exactly(self):
        self.page.wait_for(lambda: len(self.page.drawings()) >= 3, 'three drawings',
                           timeout=START_UP_PAUSE_S + 30)
        drawings = self.page.drawings()
        frames = [frame for _, frame in drawings]
        # Frame 0 first, then frame 1 for the start-up pause, then on: each pixel as decoded here.
        self.assertEqual(frames[:3], [0, 1, 2])
        self.assertGreaterEqual(drawings[2][0], START_UP_PAUSE_MS)
        print(f'first picture {drawings[0][0]:.0f} ms after navigation start')

        self.assertEqual(self.page.driver.title, CAPTION.replace(' ' * 16, '\u00a0' * 16)
                         .replace(' ' * 6, '\u00a0' * 6))
        canvas = self.page.script(
            'const c = document.getElementById("picture"); const box = c.getBoundingClientRect();'
            'return {width: c.width, height: c.height, shownWidth: box.width,'
            ' shownHeight: box.height, left: box.left, top: box.top,'
            ' focused: document.activeElement === c, label: c.getAttribute("aria-label")}')
        self.assertEqual((canvas['width'], canvas['height']), (CANVAS_WIDTH, CANVAS_HEIGHT))
        self.assertEqual((canvas['shownWidth'], canvas['shownHeight'], canvas['left'],
                          canvas['top']), (CANVAS_WIDTH, CANVAS_HEIGHT, 0, 0))
        self.assertTrue(canvas['focused'], 'the canvas has no keyboard focus')
        for words in ('animation', 'Escape', 'pointer', 'double-click'):
            self.assertIn(words, canvas['label'])

    def test_keys_typed_during_a_pause_act_after_it_and_space_does_not_scroll(self):
        # A viewport lower than the page, so that the page could scroll; the page opened again
        # in it, so that Space comes early in the start-up pause.
        size = self.page.driver.get_window_size()
        self.addCleanup(self.page.driver.set_window_size, size['width'], size['height'])
        self.page.driver.set_window_size(1100, 600)
        self.page.open()
        # The program's start-up passes are 23, then comes the pause after frame 1.
        self.assertEqual(self.page.type(' '), (1, 23), 'Space came after the start-up pause')
        self.assertEqual(self.page.script('return scrollY'), 0, 'Space scrolled the page')

        # Space stops the start-up run one frame on, at the end of the pause.
        self.page.wait_for_drawing_of(1)
        self.assertEqual(self.page.wait_for_frame_other_than(1, START_UP_PAUSE_S + 20), 2)
        self.assertGreaterEqual(self.page.drawings()[-1][0], START_UP_PAUSE_MS)
        self.assertEqual(self.page.settled_frame(), 2)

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

        self.page.type('/')  # a stop during a commanded run keeps the frame reached
        reached = self.page.frame_reached()
        stopped = self.page.settled_frame()
        self.assertIn(stopped, (reached, forward(reached)))

        self.page.type('-')
        self.expect_running(-1)
        self.page.type('.')
        reached = self.page.frame_reached()
        stopped = self.page.settled_frame()
        self.assertIn(stopped, (reached, back(reached)))

        self.page.type(',')
        self.expect_running(+1)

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
    def pass_period_ms(self, passes=20):
        """The time the program takes for one pass of its loop, over the next `passes` passes
        (within 5 %: the samples may fall anywhere in the passes at either end)."""
        clock = 'return [performance.now(), morvane.passes]'
        start_ms, start = self.page.script(clock)
        self.page.wait_for(lambda: self.page.status()['passes'] >= start + passes,
                           f'{passes} passes')
        end_ms, end = self.page.script(clock)
        return (end_ms - start_ms) / (end - start)

    def set_pace(self, x, y):
        """Moves the pointer, then waits out the pause that was running at the old pace."""
        self.page.move_pointer(x, y)
        self.page.wait_for_passes(2)

    # A loaded machine can only make passes longer, so each pace is checked from below (less
    # the 5 % of the measure), and a faster one against the slower.
    def test_the_pointer_sets_the_pace_in_picture_pixels(self):
        self.stop_at_fastest_pace()
        self.set_pace(*SLOW_CORNER)
        slow = self.pass_period_ms()
        self.assertGreater(slow, 0.9 * 63.7)
        self.set_pace(1017, 368)  # half as far down, k = 6,379: 31.9 ms
        half = self.pass_period_ms()
        self.assertGreater(half, 0.9 * 31.9)
        self.assertLess(half, 0.85 * slow, f'{half:.1f} ms at half the height, {slow:.1f} ms')

        # The canvas shown at half its size: the same place on the picture, the same pace (read
        # as page pixels, the place would give k = 3,172: 15.9 ms).
        self.page.script('document.getElementById("picture").style.width = "509px"')
        self.set_pace(508, 367)
        self.assertGreater(self.pass_period_ms(), 0.9 * 63.7)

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

        self.page.click()  # speed mode, the forward run again
        self.expect_running(+1)

    def test_a_release_off_the_picture_makes_no_click(self):
        self.start_running_slowly()
        actions = self.page.actions()
        actions.pointer_action.move_to_location(*self.page.viewport_point(500, 300)).pointer_down()
        actions.pointer_action.move_to_location(
            *self.page.viewport_point(500, CANVAS_HEIGHT + 60)).pointer_up()
        actions.perform()
        # Still speed mode: a move sets the pace and the run goes on.
        self.page.move_pointer(*SLOW_CORNER)
        self.expect_running(+1)

    def test_a_double_click_at_human_pace_ends_the_program(self):
        # On a loaded machine the browser may take the second click long after the first, as a
        # click of its own: the page is then in scrub mode or back, and the double-click tried
        # again.
        for _ in range(3):
            clicks = len(self.page.clicks_arrived())
            actions = self.page.actions()
            actions.pointer_action.move_to_location(*self.page.viewport_point(500, 300))
            actions.pointer_action.pointer_down().pointer_up().pause(0.15)
            actions.pointer_action.pointer_down().pointer_up()
            actions.perform()
            self.page.wait_for(lambda: len(self.page.clicks_arrived()) >= clicks + 2, 'clicks')
            if self.page.clicks_arrived()[clicks:] == [1, 2]:
                break
        self.assertEqual(self.page.clicks_arrived()[-2:], [1, 2], 'the browser saw no double-click')
        self.expect_ended(ENDED_TEXT)
        # The canvas keeps the last picture drawn.
        self.assertEqual(self.page.status()['picture'], f'frame{self.page.frame_shown():02d}')


def break_frame_0(name, body):
    """The program with frame 0's JPEG start marker wiped out. The build leaves runs of zeros
    out of the program's data, so frame 0 is found by a stretch of its own coded data, and its
    start as the last start marker before that."""
    if name != 'morvane.wasm':
        return body
    with open(os.path.join(os.environ['MORVANE_FRAMES_DIR'], 'frame00.jpg'), 'rb') as file:
        stretch = file.read()[4000:4032]
    assert b'\0\0' not in stretch and body.count(stretch) == 1, 'frame 0 is not in the program'
    start = body.rfind(b'\xff\xd8\xff\xe0', 0, body.find(stretch))
    return body[:start] + b'\0\0' + body[start + 2:]


class BrokenFrameTest(SessionTest):
    session_options = {'rewrite': break_frame_0}

    def test_a_frame_that_does_not_decode_shows_its_message(self):
        self.expect_ended('Morvane stopped: frame00 does not decode')
        self.assertEqual(self.page.status()['state'], 'failed')
        self.assertEqual(self.page.drawings(), [])


class NoWebAssemblyTest(SessionTest):
    session_options = {'before_page': 'delete globalThis.WebAssembly;'}

    def test_a_browser_without_webassembly_is_told_so(self):
        self.expect_ended(
            'Morvane stopped: it could not be loaded (this browser does not run WebAssembly)')


if __name__ == '__main__':
    unittest.main()
