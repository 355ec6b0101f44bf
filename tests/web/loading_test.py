"""How the page loads, as a static host serves it and as hosts and browsers fail it: each way
it can fail has its own sentence, and the program takes its pictures as they arrive."""

import os
import re
import threading
import time
import unittest

from selenium.webdriver.common.keys import Keys

from page_picture import CANVAS_WIDTH
from page_test import ENDED_TEXT, SessionTest

SAY_MISSING = ('Part of this page is missing on the site ({}). Reload the page; if that does not '
               'help, the site is being updated or is broken.')
SAY_OTHER_VERSION = ('The parts of this page come from two versions of Morvane. Reload the page '
                     'to get matching ones.')
SAY_NO_WEBASSEMBLY = ('This browser cannot run Morvane: it does not run WebAssembly. A newer '
                      'browser, or one with WebAssembly turned on, can.')
SAY_BLOCKED = ("This site's security settings keep Morvane from running: its Content-Security-"
               "Policy must allow 'wasm-unsafe-eval' for scripts.")
SAY_DAMAGED = ('A picture of Morvane is damaged (frame00). Reload the page; if that does not '
               "help, the site's copy is broken.")
SAY_NO_SCRIPT = ('Morvane needs JavaScript, which this browser has turned off. Turn it on for this '
                 'site and reload the page.')
STRICT_POLICY = "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'"

# The page's files by what they are; all but index.html are named by their content.
FILES = {
    'the program\'s script': r'morvane\.[0-9a-f]{12}\.js',
    'the program': r'morvane\.[0-9a-f]{12}\.wasm',
    'frame 0': r'frame00\.[0-9a-f]{12}\.jpg',
    'the other pictures': r'pictures\.[0-9a-f]{12}\.bin',
    'the page\'s style': r'page\.[0-9a-f]{12}\.css',
    'the page\'s script': r'page\.[0-9a-f]{12}\.js',
}


def without(pattern):
    return lambda name, body: None if re.fullmatch(pattern, name) else body


def another_version(name, body):
    """The program with its first import renamed, as a program built from other source would
    ask the script for what it does not have."""
    if not name.endswith('.wasm'):
        return body
    assert body.count(b'\x01a\x01a\x00') >= 1, 'the program imports nothing by that name'
    return body.replace(b'\x01a\x01a\x00', b'\x01a\x01~\x00', 1)


def damaged_frame_0(name, body):
    """Frame 0 with its start marker wiped out."""
    return b'\0\0' + body[2:] if name.startswith('frame00.') else body


class LoadingTest(SessionTest):
    def setUp(self):
        self.page.server.reset()
        self.page.forget_the_site()

    def open_expecting(self, sentence):
        self.page.start_a_new_browser()
        self.page.open(until_started=False)
        self.expect_ended(sentence)
        self.assertEqual(self.page.status()['state'], 'failed')
        # Frame 0 may come before a failure that is not frame 0's; nothing after it may.
        self.assertIn(self.page.frames_drawn(), ([], [0]),
                      'the program went on after the failure')

    def expect_playing(self):
        """Frame 0, then frame 1, each as decoded here, and no failure."""
        self.page.open()
        self.page.wait_for_drawing_of(1)
        self.assertEqual(self.page.frames_drawn()[:2], [0, 1])
        self.assertEqual(self.page.status()['state'], 'running')
        self.assertTrue(self.page.script('return document.getElementById("notice").hidden'))

    def test_frame_0_is_on_screen_before_the_program_arrives(self):
        self.addCleanup(self.page.server.release)
        # The program held back: a script held back would hold the page's load, and with it
        # the browser's navigation, too.
        program = next(name for name in os.listdir(self.page.server.page_dir)
                       if re.fullmatch(FILES['the program'], name))
        self.page.server.hold = (program, 0)
        self.page.mouse().move_to(0, 0).perform()
        self.page.browser.navigate(self.page.server.url)
        # Frame 0 in the picture's place, at its size, with the loading notice below it.
        shown = ('const img = document.getElementById("first-picture");'
                 ' const picture = document.getElementById("picture").getBoundingClientRect();'
                 ' const box = img && img.getBoundingClientRect();'
                 ' return Boolean(img && img.complete && img.naturalWidth === 1024 &&'
                 '  Math.abs(box.left - picture.left) < 1 && Math.abs(box.top - picture.top) < 1 &&'
                 '  Math.abs(box.width * 1018 / 1024 - picture.width) < 1 &&'
                 '  document.getElementById("loading").classList.contains("over-picture"))')
        self.page.wait_for(lambda: self.page.script(shown), 'frame 0 on screen')
        self.assertEqual(self.page.status()['state'], 'loading', 'the program arrived meanwhile')
        self.assertEqual(self.page.drawings(), [], 'the canvas covers frame 0 before the program')
        self.page.server.release()
        self.page.wait_for_drawing_of(1)
        self.assertEqual(self.page.frames_drawn()[:2], [0, 1])
        self.assertFalse(self.page.script('return document.getElementById("first-picture")'),
                         'frame 0\'s picture stays behind the canvas')

    def test_each_file_missing_or_unfit_is_named_in_plain_words(self):
        names = os.listdir(self.page.server.page_dir)
        for what, pattern in FILES.items():
            if what == 'the page\'s script':
                continue  # nothing of the page runs then: see below
            with self.subTest(missing=what):
                self.page.server.rewrite = without(pattern)
                name = next(n for n in names if re.fullmatch(pattern, n))
                self.open_expecting(SAY_MISSING.format(name))
        for rewrite, sentence in ((another_version, SAY_OTHER_VERSION),
                                  (damaged_frame_0, SAY_DAMAGED)):
            with self.subTest(rewrite.__name__):
                self.page.server.rewrite = rewrite
                self.open_expecting(sentence)

    def test_a_style_sheet_slow_to_arrive_is_waited_for(self):
        # WebKit runs the page's deferred script while the style sheet is still on its way.
        style = next(name for name in os.listdir(self.page.server.page_dir)
                     if re.fullmatch(FILES['the page\'s style'], name))
        self.page.server.hold = (style, 0)
        release = threading.Timer(3, self.page.server.release)
        self.addCleanup(release.cancel)
        release.start()
        self.expect_playing()

    def test_without_the_pages_script_the_page_says_to_reload_it(self):
        self.page.server.rewrite = without(FILES['the page\'s script'])
        self.page.browser.navigate(self.page.server.url)
        stuck = ('const s = document.querySelector("#loading .stuck");'
                 'return getComputedStyle(s).visibility === "visible" &&'
                 ' document.getElementById("loading").innerText')
        said = self.page.wait_for(lambda: self.page.script(stuck), 'the loading notice to give up')
        self.assertIn('did not arrive: reload it', said)

    def test_a_browser_without_webassembly_or_a_policy_against_it_is_told_so(self):
        self.page.server.extra['no-webassembly.js'] = b'delete globalThis.WebAssembly;'
        self.page.server.rewrite = lambda name, body: body.replace(
            b'<head>', b'<head><script src="no-webassembly.js"></script>') \
            if name == 'index.html' else body
        self.open_expecting(SAY_NO_WEBASSEMBLY)

        self.page.server.reset()
        self.page.forget_the_site()
        self.page.server.headers['Content-Security-Policy'] = "default-src 'self'"
        self.open_expecting(SAY_BLOCKED)

    def test_javascript_turned_off_is_told_so(self):
        (said, _), (_, loading_shown) = self.page.browser.read_without_scripts(
            self.page.server.url, ['noscript p', '#loading'])
        self.assertEqual(' '.join(said.split()), SAY_NO_SCRIPT)
        self.assertFalse(loading_shown, 'the loading notice shows without a script to end it')

    def test_a_strict_host_and_a_sub_path_serve_it_as_it_is(self):
        for prefix, headers in (('/', {'Content-Security-Policy': STRICT_POLICY}),
                                ('/some/where/morvane/', {})):
            with self.subTest(prefix=prefix, headers=headers):
                self.page.server.prefix = prefix
                self.page.server.headers = headers
                self.addCleanup(setattr, self.page.server, 'prefix', '/')
                self.expect_playing()
                violations = self.page.script('return testWatch.violations')
                self.assertEqual(violations, [], 'the policy blocked part of the page')

    def test_compressed_files_are_served_and_used(self):
        self.page.server.compressed = True
        self.expect_playing()
        # Each of the page's text files, as the browser received and decoded it.
        sizes = self.page.script(
            'return performance.getEntriesByType("resource")'
            '.filter((entry) => /[.](js|wasm|css)$/.test(entry.name) &&'
            ' !entry.name.endsWith("test-watch.js"))'
            '.map((entry) => [entry.name.split("/").pop(), entry.encodedBodySize,'
            ' entry.decodedBodySize])')
        for what in ('the program', 'the program\'s script', 'the page\'s script',
                     'the page\'s style'):
            self.assertTrue(any(re.fullmatch(FILES[what], name) for name, _, _ in sizes),
                            f'{what} is not among the files the page took: {sizes}')
        for name, encoded, decoded in sizes:
            self.assertLess(encoded, decoded, f'{name} came uncompressed')

    def test_the_browser_would_install_it_as_an_app(self):
        self.expect_playing()
        # The manifest is asked for once the first picture is drawn.
        errors = []

        def installable():
            errors[:] = self.page.browser.installability_errors()
            return not errors

        try:
            self.page.wait_for(installable, 'the page to be installable')
        except AssertionError:
            self.fail(f'the browser would not install the page: {errors}')

    def test_opens_again_without_a_network_after_one_visit(self):
        # At two device pixels a CSS pixel the pictures at twice the size come too, through the
        # service worker from the second visit on, which keeps them as they pass: frame 1 is
        # drawn sharp in its start-up pause without a network.
        self.addCleanup(self.page.reset_screen)
        sharp_file = next(name for name in os.listdir(self.page.server.page_dir)
                          if re.fullmatch(r'pictures-2x\.[0-9a-f]{12}\.bin', name))
        for ratio in (1, 2):
            with self.subTest(ratio=ratio):
                self.page.server.reset()
                self.page.forget_the_site()
                if ratio != 1:
                    self.page.emulate_screen(1200, 1000, ratio)
                self.expect_playing()
                # A service worker becomes active once it has kept every file it lists.
                self.page.wait_for(lambda: self.page.script(
                    'return navigator.serviceWorker.getRegistration().then('
                    '(registration) => Boolean(registration && registration.active))'),
                    'the page to be kept for offline use')
                if ratio != 1:
                    self.page.open()
                    self.page.wait_for(lambda: self.page.script(
                        f'return caches.match({sharp_file!r}).then(Boolean)'),
                        'the pictures at twice the size to be kept')
                self.page.server.refuse = True
                self.page.open()
                self.page.wait_for_drawing_of(1)
                self.assertEqual(self.page.status()['state'], 'running')
                if ratio != 1:
                    self.page.wait_for(lambda: self.page.script(
                        'return document.getElementById("picture").width') != CANVAS_WIDTH,
                        'frame 1 drawn sharp')


class StartUpTest(SessionTest):
    """The start-up passes take the pictures as they arrive: with all but frame 0 held back,
    they last, and a quit made during them ends the program before frame 1."""

    def setUp(self):
        self.addCleanup(self.page.server.release)

    def hold_pictures_after_frame_0(self):
        self.page.server.reset()
        self.page.forget_the_site()
        self.page.server.hold = ('pictures.', 0)
        self.page.open(until_started=False)
        self.page.wait_for_drawing_of(0)

    def test_a_quit_during_the_start_up_passes_ends_the_program_before_frame_1(self):
        for quit in ('Esc', 'double-click'):
            with self.subTest(quit=quit):
                self.hold_pictures_after_frame_0()
                if quit == 'Esc':
                    self.page.type(Keys.ESCAPE)
                else:
                    self.double_click_on_the_picture()
                self.expect_ended(ENDED_TEXT)
                self.assertLess(self.page.status()['passes'], 23)
                self.page.server.release()
                time.sleep(0.5)
                self.assertEqual(self.page.frames_drawn(), [0])
        self.page.forget_the_site()


if __name__ == '__main__':
    unittest.main()
