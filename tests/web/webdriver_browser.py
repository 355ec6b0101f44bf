"""A browser driven over classic WebDriver (Selenium), as Chromium and WebKitGTK are."""

from selenium.webdriver.remote.command import Command

from browser import Browser

# Generous: the machines these tests run on are shared, and only a failure waits this long.
SCRIPT_TIMEOUT_S = 60
PAGE_LOAD_TIMEOUT_S = 120


class WebDriverBrowser(Browser):
    def __init__(self, driver):
        self.driver = driver
        driver.set_script_timeout(SCRIPT_TIMEOUT_S)
        driver.set_page_load_timeout(PAGE_LOAD_TIMEOUT_S)

    def navigate(self, url):
        self.driver.get(url)

    def script(self, body):
        return self.driver.execute_script(body)

    def perform(self, sources):
        self.driver.execute(Command.W3C_ACTIONS, {'actions': sources})

    def close(self):
        self.driver.quit()
