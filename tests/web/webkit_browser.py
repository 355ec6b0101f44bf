"""WebKitGTK, the engine of Safari, through Debian's WebKitWebDriver: its MiniBrowser in a
window on a virtual X display of its own. Its viewport is its window's; it has no emulation of
other screens."""

import os
import shutil
import subprocess
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.webkitgtk.options import Options
from selenium.webdriver.webkitgtk.service import Service

from browser import Unsupported, require
from webdriver_browser import WebDriverBrowser

WEBKIT_WEBDRIVER = '/usr/bin/WebKitWebDriver'
MINIBROWSER = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser'
XVFB = '/usr/bin/Xvfb'
OPENBOX = '/usr/bin/openbox'
# Room for the largest viewport the tests ask for, with the window's toolbar.
SCREEN = '2800x1700x24'
START_TIMEOUT_S = 60
# How long a window is given to take a new size, and the viewport to follow: the window may never
# take it all, kept to a size of its own by the toolbar or the screen; the page is then tested at
# the size it has. Each size asked for is waited for a while before it is asked again.
RESIZE_TIMEOUT_S = 20
RESIZE_WAIT_S = 3


def start_display(folder):
    """An Xvfb server on a free display and a window manager on it, which gives the browser's
    window the keyboard focus as a desktop would: without one the page never has it (no
    :focus-visible). Returns both, and the display's name."""
    read, write = os.pipe()
    try:
        server = subprocess.Popen([XVFB, '-displayfd', str(write), '-screen', '0', SCREEN,
                                   '-nolisten', 'tcp'], pass_fds=(write,),
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as announced:
            display = ':' + announced.readline().strip()
    except BaseException:
        os.close(read)
        raise
    ready = os.path.join(folder, 'window-manager-ready')
    manager = subprocess.Popen([OPENBOX, '--startup', f'touch {ready}'],
                               env={**os.environ, 'DISPLAY': display},
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + START_TIMEOUT_S
    while not os.path.exists(ready):
        if time.monotonic() > deadline or manager.poll() is not None or server.poll() is not None:
            for process in (manager, server):
                process.kill()
                process.wait()
            raise RuntimeError('Xvfb and openbox did not start')
        time.sleep(0.05)
    return (manager, server), display


class WebKitBrowser(WebDriverBrowser):
    tab_wraps_around_the_page = ("WebKitGTK's MiniBrowser has no controls that Tab reaches: "
                                 "past the page's last element it comes back to its first")

    def __init__(self, window):
        require(WEBKIT_WEBDRIVER, 'webkit2gtk-driver')
        require(MINIBROWSER, 'libwebkit2gtk-4.1-0')
        require(XVFB, 'xvfb')
        require(OPENBOX, 'openbox')
        self._window = window
        self._folder = tempfile.mkdtemp(prefix='morvane-webkit-')
        try:
            self._desktop, display = start_display(self._folder)
        except BaseException:
            shutil.rmtree(self._folder, ignore_errors=True)
            raise
        # Xvfb has no GPU: composited on software GL, WebKitGTK draws a picture of the page's
        # size in two or three display frames, not one; painted straight to the window, in one.
        self._service = Service(WEBKIT_WEBDRIVER, log_path=os.devnull, env={
            **os.environ, 'DISPLAY': display, 'WEBKIT_DISABLE_COMPOSITING_MODE': '1'})
        options = Options()
        options.binary_location = MINIBROWSER
        options.add_argument('--automation')
        try:
            self._service.start()
            super().__init__(webdriver.Remote(command_executor=self._service.service_url,
                                              options=options))
            self.reset_viewport()
        except BaseException:
            self._stop()
            raise

    def set_viewport(self, width, height, pixel_ratio, touch):
        if touch:
            raise Unsupported('WebKitGTK takes the kind of pointer from the devices of its '
                              'display, and has no emulation of a touch screen')
        if pixel_ratio != 1:
            raise Unsupported('WebKitGTK takes the pixel ratio from its display, and has no '
                              f'emulation of {pixel_ratio} device pixels a CSS pixel')
        # The window is the viewport and the browser's toolbar. The window manager resizes the
        # window in its own time, the page learns of it later still: the toolbar's size is
        # measured on a window that has stopped changing, and the viewport waited for.
        deadline = time.monotonic() + RESIZE_TIMEOUT_S
        while True:
            window, inner = self._settled_sizes(deadline)
            if inner == (width, height) or time.monotonic() > deadline:
                return inner
            self.driver.set_window_size(width + window[0] - inner[0],
                                        height + window[1] - inner[1])
            asked = time.monotonic()
            while (self._viewport() != (width, height) and
                   time.monotonic() < min(deadline, asked + RESIZE_WAIT_S)):
                time.sleep(0.05)

    def _viewport(self):
        return tuple(self.script('return [innerWidth, innerHeight]'))

    def _settled_sizes(self, deadline):
        """The window's size and the viewport's, once two looks a while apart find the same
        (or the deadline has passed)."""
        sizes = None
        while True:
            window = self.driver.get_window_size()
            now = ((window['width'], window['height']), self._viewport())
            if now == sizes or time.monotonic() > deadline:
                return now
            sizes = now
            time.sleep(0.2)

    def reset_viewport(self):
        return self.set_viewport(*self._window, 1, False)

    def close(self):
        try:
            super().close()
        finally:
            self._stop()

    def _stop(self):
        self._service.stop()
        for process in self._desktop:
            process.terminate()
            process.wait()
        shutil.rmtree(self._folder, ignore_errors=True)
