"""Headless Chromium driven through chromedriver, and the processor time its processes use."""

import os
import shutil
import tempfile

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

CHROMIUM = "/usr/lib/chromium/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"

# Room for the 1018 x 736 canvas and what the page puts below it.
WINDOW_SIZE = (1100, 1000)


class ChromiumSession:
    """A fresh browser profile per session; every page it opens gets `page_script` first."""

    def __init__(self, page_script=None):
        self._profile = tempfile.mkdtemp(prefix="morvane-bench-web-")
        options = webdriver.ChromeOptions()
        options.binary_location = CHROMIUM
        for flag in (
            "--headless=new",
            "--no-sandbox",  # runs as root on the benchmark machines
            "--disable-gpu",
            f"--user-data-dir={self._profile}",
            # Nothing that reaches for the network or wakes up on its own.
            "--disable-background-networking",
            "--disable-component-update",
            "--disable-sync",
            "--no-first-run",
            "--force-device-scale-factor=1",
            f"--window-size={WINDOW_SIZE[0]},{WINDOW_SIZE[1]}",
        ):
            options.add_argument(flag)
        self.driver = webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)
        self.cdp("Network.enable")
        self.cdp("Network.setCacheDisabled", cacheDisabled=True)
        # The page's service worker would serve a later visit from its cache.
        self.cdp("Network.setBypassServiceWorker", bypass=True)
        if page_script is not None:
            self.cdp("Page.addScriptToEvaluateOnNewDocument", source=page_script)

    def throttle(self, link):
        """The network as a link of (latency ms, throughput bytes a second), or as it is for
        None."""
        latency, throughput = link or (0, -1)
        self.cdp("Network.emulateNetworkConditions", offline=False, latency=latency,
                 downloadThroughput=throughput, uploadThroughput=throughput)

    def cdp(self, command, **params):
        return self.driver.execute_cdp_cmd(command, params)

    def open(self, url):
        """Opens `url` from a blank page, so that every visit starts the same way."""
        self.driver.get("about:blank")
        self.driver.get(url)

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def mouse(self, kind, x, y, buttons=0):
        """A pointer event at (x, y) CSS pixels of the viewport, which may lie outside it."""
        params = {"type": kind, "x": x, "y": y, "buttons": buttons}
        if kind in ("mousePressed", "mouseReleased"):
            params.update(button="left", clickCount=1)
        elif buttons:
            params["button"] = "left"
        self.cdp("Input.dispatchMouseEvent", **params)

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

    def cpu_ticks(self):
        """Clock ticks of user and system time of the whole browser: every process below
        chromedriver (the browser, its zygotes, renderers and utility processes), plus
        what finished children left to their parents. chromedriver itself is not counted."""
        root = self.driver.service.process.pid
        children = {}
        stats = {}
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open(f"/proc/{entry}/stat") as stat:
                    fields = stat.read().rsplit(")", 1)[1].split()
            except OSError:
                continue  # ended while being read
            pid = int(entry)
            children.setdefault(int(fields[1]), []).append(pid)
            # Fields 14 to 17 of stat: utime, stime, cutime, cstime.
            stats[pid] = sum(int(value) for value in fields[11:15])
        total = 0
        pending = list(children.get(root, []))
        while pending:
            pid = pending.pop()
            total += stats.get(pid, 0)
            pending.extend(children.get(pid, []))
        return total

    def close(self):
        try:
            self.driver.quit()
        finally:
            shutil.rmtree(self._profile, ignore_errors=True)


TICKS_PER_SECOND = os.sysconf("SC_CLK_TCK")
