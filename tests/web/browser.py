"""What the page's tests ask of a browser, whichever engine runs it, and the engine a test run
uses: MORVANE_WEB_BROWSER, chromium (when unset), firefox or webkit."""

import abc
import os
import shutil
import unittest


class Unsupported(unittest.SkipTest):
    """Something a browser cannot do here; the test, or the part of it, that needs it is skipped
    with the reason."""


class Browser(abc.ABC):
    """One browser with a fresh profile and one page."""

    # Why Tab past the page's last element brings the focus back to its first, in a browser
    # that does so rather than take the focus to its own controls; None elsewhere.
    tab_wraps_around_the_page = None

    @abc.abstractmethod
    def navigate(self, url):
        """Opens `url`; returns once its document has loaded."""

    @abc.abstractmethod
    def script(self, body):
        """Runs `body` as a function's in the page; returns its result, that of a promise once
        the promise settles."""

    @abc.abstractmethod
    def perform(self, sources):
        """Sends input as WebDriver action sources (key, mouse or touch pointer), coordinates in
        CSS pixels of the viewport."""

    @abc.abstractmethod
    def set_viewport(self, width, height, pixel_ratio, touch):
        """A viewport of `width` x `height` CSS pixels of `pixel_ratio` device pixels each; with
        `touch`, a phone's: a coarse pointer and a touch screen. Returns the viewport's width
        and height, which a browser whose viewport is its window's may not make exactly as
        asked. Raises Unsupported, changing nothing, where the browser cannot emulate it."""

    @abc.abstractmethod
    def reset_viewport(self):
        """The viewport of the browser's own window again; returns as set_viewport does."""

    def read_without_scripts(self, url, selectors):
        """Opens `url` with JavaScript turned off; returns, for each CSS selector, the text of
        the element it finds and whether it is displayed."""
        raise Unsupported(f'{type(self).__name__} cannot turn JavaScript off for one page')

    def installability_errors(self):
        """Why the browser would not offer to install the open page as an app: a list, empty
        when it would."""
        raise Unsupported(f'{type(self).__name__} does not say whether a page can be installed')

    @abc.abstractmethod
    def close(self):
        """Ends the browser and everything it started."""


def require(path, package):
    if shutil.which(path) is None:
        raise Unsupported(f'{path} is not installed (Debian package {package})')


def launch(window):
    """A browser of the engine chosen for this run, its window `window` CSS pixels wide and high."""
    # Imported here: each engine's module needs only its own packages.
    engine = os.environ.get('MORVANE_WEB_BROWSER', 'chromium')
    if engine == 'chromium':
        from chromium_browser import ChromiumBrowser
        return ChromiumBrowser(window)
    if engine == 'firefox':
        from firefox_browser import FirefoxBrowser
        return FirefoxBrowser(window)
    if engine == 'webkit':
        from webkit_browser import WebKitBrowser
        return WebKitBrowser(window)
    raise ValueError(f'MORVANE_WEB_BROWSER={engine}: not one of chromium, firefox, webkit')
