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
        # The window is the viewport and the browser's toolbar.
        self.driver.set_window_size(width, height)
        inner = self.script('return [innerWidth, innerHeight]')
        self.driver.set_window_size(2 * width - inner[0], 2 * height - inner[1])
        inner = self.script('return [innerWidth, innerHeight]')
        if inner != [width, height]:
            raise Unsupported(f'the window of WebKitGTK\'s MiniBrowser has a viewport of '
                              f'{inner[0]} x {inner[1]}, not {width} x {height}, at the least')

    def reset_viewport(self):
        self.set_viewport(*self._window, 1, False)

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
