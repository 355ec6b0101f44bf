"""Debian's Firefox ESR, headless, driven over WebDriver BiDi, which Firefox speaks itself:
Debian has no geckodriver. A phone's coarse pointer is a preference Firefox reads as it starts,
so a change between a phone and a computer starts the browser again."""

import json
import os
import re
import shutil
import subprocess
import tempfile
import time

from bidi_connection import BiDiConnection, BiDiError, python_value
from browser import Browser, require

FIREFOX = '/usr/bin/firefox-esr'
START_TIMEOUT_S = 60
QUIT_TIMEOUT_S = 60
LISTENING = re.compile(r'WebDriver BiDi listening on (ws://\S+)')

# A touch screen the only pointer: coarse, with no hover.
PHONE_PREFERENCES = {'ui.primaryPointerCapabilities': 1, 'ui.allPointerCapabilities': 1,
                     'dom.w3c_touch_events.enabled': 1}


class FirefoxBrowser(Browser):
    def __init__(self, window):
        require(FIREFOX, 'firefox-esr')
        self._window = window
        self._start(phone=False)

    def _start(self, phone):
        self._phone = phone
        self._profile = tempfile.mkdtemp(prefix='morvane-firefox-')
        with open(os.path.join(self._profile, 'user.js'), 'w') as preferences:
            for name, value in (PHONE_PREFERENCES if phone else {}).items():
                preferences.write(f'user_pref({json.dumps(name)}, {json.dumps(value)});\n')
        log_path = os.path.join(self._profile, 'firefox.log')
        with open(log_path, 'wb') as log:
            self._process = subprocess.Popen(
                [FIREFOX, '--headless', '--no-remote', '--profile', self._profile,
                 '--remote-debugging-port=0', 'about:blank'], stdout=log, stderr=subprocess.STDOUT)
        self._connection = None
        try:
            self._connection = BiDiConnection(self._wait_for_listening(log_path) + '/session')
            self._connection.command('session.new', capabilities={})
            # The tab Firefox opens with never gets the focus, headless: no :focus-visible, no
            # document.hasFocus(). A tab opened over WebDriver BiDi does.
            first = self._connection.command('browsingContext.getTree', maxDepth=0)
            self._context = self._connection.command('browsingContext.create',
                                                     type='tab')['context']
            self._connection.command('browsingContext.close',
                                     context=first['contexts'][0]['context'])
            # Headless, Firefox's window keeps its size whatever the command line says: the
            # viewport is set instead.
            width, height = self._window
            self._connection.command('browsingContext.setViewport', context=self._context,
                                     viewport={'width': width, 'height': height})
        except BaseException:
            self._stop()
            raise

    def _wait_for_listening(self, log_path):
        deadline = time.monotonic() + START_TIMEOUT_S
        while time.monotonic() < deadline:
            with open(log_path, errors='replace') as log:
                listening = LISTENING.search(log.read())
            if listening:
                return listening.group(1)
            if self._process.poll() is not None:
                break
            time.sleep(0.1)
        with open(log_path, errors='replace') as log:
            raise RuntimeError(f'Firefox did not start listening for WebDriver BiDi: {log.read()}')

    def _stop(self):
        try:
            if self._connection is not None:
                self._connection.command('browser.close')
                self._connection.close()
            self._process.wait(QUIT_TIMEOUT_S)
        except (BiDiError, OSError, subprocess.TimeoutExpired):
            self._process.kill()
            self._process.wait()
        finally:
            shutil.rmtree(self._profile, ignore_errors=True)

    def navigate(self, url):
        self._connection.command('browsingContext.navigate', context=self._context, url=url,
                                 wait='complete')

    def script(self, body):
        outcome = self._connection.command(
            'script.callFunction', functionDeclaration=f'function () {{\n{body}\n}}',
            awaitPromise=True, target={'context': self._context})
        if outcome['type'] == 'exception':
            raise BiDiError(f'the script threw: {outcome["exceptionDetails"]["text"]}')
        return python_value(outcome['result'])

    def perform(self, sources):
        self._connection.command('input.performActions', context=self._context, actions=sources)

    def set_viewport(self, width, height, pixel_ratio, touch):
        if touch != self._phone:
            self._stop()
            self._start(phone=touch)
        self._connection.command('browsingContext.setViewport', context=self._context,
                                 viewport={'width': width, 'height': height},
                                 devicePixelRatio=pixel_ratio)
        return width, height

    def reset_viewport(self):
        return self.set_viewport(*self._window, 1, False)

    def close(self):
        self._stop()
