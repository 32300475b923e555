"""The login screen inside the real launcher: design tokens, the embedded font, the version
label, the glow's pulse resting without focus, and the sign-in button reaching the native
login command.

Usage: login_screen_test.py LAUNCHER [WEBKIT_WEBDRIVER]
"""
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from launcher_suite import LauncherUnderDriver, install_test_browser, main, read_lines  # noqa: E402
from webdriver import wait_for  # noqa: E402
import json  # noqa: E402

PATHS = {}


def login_visible(session):
    return session.execute("return !!document.querySelector('.login-button');")


class LoginScreenTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        import tempfile

        # A browser of the test's own: whatever the machine has installed (a real browser that
        # never calls back) must not decide what the sign-in button leads to.
        cls.browser_dir = tempfile.mkdtemp(prefix="quorvel-login-browser-")
        cls.browser_log = os.path.join(cls.browser_dir, "browser.log")
        cls.launcher = LauncherUnderDriver(PATHS["launcher"], PATHS["driver"], login_visible,
                                           prefix="quorvel-login-",
                                           prepare=lambda env: install_test_browser(env, cls.browser_log))
        cls.session = cls.launcher.session

    @classmethod
    def tearDownClass(cls):
        import shutil

        cls.launcher.stop()
        shutil.rmtree(cls.browser_dir, ignore_errors=True)

    def test_design_tokens_font_and_version(self):
        background = self.session.execute(
            "return getComputedStyle(document.documentElement).getPropertyValue('--bg').trim();")
        self.assertEqual(background.lower(), "#0e1b2d")
        font_loaded = self.session.execute_async(
            "const done = arguments[arguments.length - 1];"
            "document.fonts.load('16px \"Open Sans Variable\"').then("
            "  () => done(document.fonts.check('16px \"Open Sans Variable\"')), () => done(false));")
        self.assertTrue(font_loaded)
        label = wait_for(lambda: self.session.execute(
            "const l = document.querySelector('.app-version'); return l && l.textContent;"),
            "the version label")
        self.assertEqual(label.strip(), "Quorvel v0.12.0")

    def test_glow_pulse_steps_while_focused_and_rests_on_blur(self):
        look = ("const g = document.querySelector('.login-glow');"
                "return [g.style.opacity, g.style.transform, g.getAnimations().length];")
        # The page steps the pulse itself; the engine runs no animation of its own.
        self.assertEqual(self.session.execute(look)[2], 0)
        self.session.execute("window.dispatchEvent(new Event('focus'));")
        start = self.session.execute(look)
        wait_for(lambda: self.session.execute(look) != start, "the pulse to advance")
        self.session.execute("window.dispatchEvent(new Event('blur'));")
        # A focus change the window reports itself may still be on its way under load; the
        # pulse must come to rest and then stay there.
        last = [None]

        def settled():
            now = self.session.execute(look)
            same, last[0] = now == last[0], now
            return now if same else None
        resting = wait_for(settled, "the pulse to rest", pause=1.5)
        time.sleep(2.5)
        self.assertEqual(self.session.execute(look), resting)
        self.session.execute("window.dispatchEvent(new Event('focus'));")

    def test_sign_in_button_starts_the_native_login(self):
        # Only the launcher's native login opens the system browser, and it does so with the
        # server's authorisation address carrying a PKCE challenge.
        self.session.execute("document.querySelector('.login-button').click();")

        def authorize_visit():
            try:
                visits = [json.loads(line) for line in read_lines(self.browser_log)]
            except ValueError:
                return None  # a line still being written
            # No server answers here, so the browser's visit fails; it still logs what it was given.
            return next((v["opened"] for v in visits if "opened" in v), None)
        opened = wait_for(authorize_visit, "the browser to get the sign-in address")
        self.assertTrue(opened.startswith(LauncherUnderDriver.NO_SERVER + "/oauth2/authorize?"), opened)
        self.assertIn("code_challenge_method=S256", opened)
        self.assertTrue(self.session.execute("return !!document.querySelector('.login-button');"))


def configure(launcher, driver):
    PATHS.update(launcher=launcher, driver=driver)


if __name__ == "__main__":
    sys.exit(main(__doc__, configure))
