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
from launcher_suite import LauncherUnderDriver, main  # noqa: E402
from webdriver import wait_for  # noqa: E402

PATHS = {}


def login_visible(session):
    return session.execute("return !!document.querySelector('.login-button');")


class LoginScreenTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.launcher = LauncherUnderDriver(PATHS["launcher"], PATHS["driver"], login_visible,
                                           prefix="quorvel-login-")
        cls.session = cls.launcher.session

    @classmethod
    def tearDownClass(cls):
        cls.launcher.stop()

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
        resting = self.session.execute(look)
        time.sleep(2.5)
        self.assertEqual(self.session.execute(look), resting)
        self.session.execute("window.dispatchEvent(new Event('focus'));")

    def test_sign_in_button_starts_the_native_login(self):
        # No server answers here, so the native login ends with a failure text of its own;
        # that text can only come from the launcher's side of the bridge.
        self.session.execute("document.querySelector('.login-button').click();")
        error = wait_for(lambda: self.session.execute(
            "const e = document.querySelector('.login-error'); return e && e.textContent.trim();"),
            "the login's answer")
        self.assertNotIn("Not running inside the launcher", error)
        self.assertNotIn("not found", error)
        self.assertTrue(self.session.execute("return !!document.querySelector('.login-button');"))


def configure(launcher, driver):
    PATHS.update(launcher=launcher, driver=driver)


if __name__ == "__main__":
    sys.exit(main(__doc__, configure))
