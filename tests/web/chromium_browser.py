"""Debian's headless Chromium through chromedriver; the viewport, and for the browser benchmark
the network, emulated over its DevTools protocol."""

import shutil
import tempfile

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

from browser import require
from webdriver_browser import WebDriverBrowser

CHROMIUM = '/usr/bin/chromium'
CHROMEDRIVER = '/usr/bin/chromedriver'


class ChromiumBrowser(WebDriverBrowser):
    def __init__(self, window):
        require(CHROMIUM, 'chromium')
        require(CHROMEDRIVER, 'chromium-driver')
        self._window = window
        self._profile = tempfile.mkdtemp(prefix='morvane-chromium-')
        options = webdriver.ChromeOptions()
        options.binary_location = CHROMIUM
        for argument in ('--headless=new', '--no-sandbox', '--disable-gpu',
                         f'--user-data-dir={self._profile}', f'--window-size={window[0]},{window[1]}',
                         '--disable-background-networking', '--disable-component-update',
                         '--disable-sync', '--no-first-run'):
            options.add_argument(argument)
        try:
            super().__init__(webdriver.Chrome(service=Service(CHROMEDRIVER), options=options))
        except Exception:
            shutil.rmtree(self._profile, ignore_errors=True)
            raise

    def devtools(self, command, **params):
        """Sends one command of the DevTools protocol to the open page; returns its result."""
        return self.driver.execute_cdp_cmd(command, params)

    def bypass_caches(self):
        """Makes every later visit a first one: nothing comes from the browser's cache or from a
        service worker that a page registered."""
        self.devtools('Network.enable')
        self.devtools('Network.setCacheDisabled', cacheDisabled=True)
        self.devtools('Network.setBypassServiceWorker', bypass=True)

    def emulate_link(self, link):
        """The network as a link of (latency ms, throughput bytes a second), or as it is for
        None."""
        latency, throughput = link or (0, -1)
        self.devtools('Network.enable')
        self.devtools('Network.emulateNetworkConditions', offline=False, latency=latency,
                      downloadThroughput=throughput, uploadThroughput=throughput)

    def run_first_in_every_page(self, source):
        """Runs `source` in every document the browser opens from now on, before its own
        scripts, without changing what the host sends."""
        self.devtools('Page.addScriptToEvaluateOnNewDocument', source=source)

    def set_viewport(self, width, height, pixel_ratio, touch):
        self.driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride', {
            'width': width, 'height': height, 'deviceScaleFactor': pixel_ratio, 'mobile': touch})
        self.driver.execute_cdp_cmd('Emulation.setTouchEmulationEnabled',
                                    {'enabled': touch, 'maxTouchPoints': 5})
        return width, height

    def reset_viewport(self):
        self.driver.execute_cdp_cmd('Emulation.clearDeviceMetricsOverride', {})
        self.driver.execute_cdp_cmd('Emulation.setTouchEmulationEnabled', {'enabled': False})
        return self._window

    def read_without_scripts(self, url, selectors):
        self.driver.execute_cdp_cmd('Emulation.setScriptExecutionDisabled', {'value': True})
        try:
            self.driver.get(url)
            elements = [self.driver.find_element('css selector', s) for s in selectors]
            return [(element.text, element.is_displayed()) for element in elements]
        finally:
            self.driver.execute_cdp_cmd('Emulation.setScriptExecutionDisabled', {'value': False})

    def installability_errors(self):
        return self.driver.execute_cdp_cmd('Page.getInstallabilityErrors',
                                           {})['installabilityErrors']

    def close(self):
        try:
            super().close()
        finally:
            shutil.rmtree(self._profile, ignore_errors=True)
