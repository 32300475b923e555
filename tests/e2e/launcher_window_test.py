"""The real launcher window under Xvfb, driven through WebKitWebDriver.

Usage: launcher_window_test.py LAUNCHER [WEBKIT_WEBDRIVER]
Needs a display (scripts/test provides Xvfb and a private session bus).
"""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import png  # noqa: E402
import launcher_suite  # noqa: E402
from webdriver import WebDriverError, wait_for  # noqa: E402

LAUNCHER = None
DRIVER = "WebKitWebDriver"

# The logo's rounded square (ui/public/quorvel.svg).
LOGO_INDIGO = (0x47, 0x47, 0xC0)

# The largest drawn picture of the product logo on the page, or null.
FIND_LOGO = """
const logos = [...document.images].filter(img =>
  /quorvel[^/]*\\.svg$/.test(img.currentSrc) && img.complete && img.naturalWidth > 0);
logos.sort((a, b) => b.width - a.width);
return logos.length ? logos[0] : null;
"""

# The opaque background colour the page paints at a point, as [r, g, b], or null.
BACKGROUND_AT = """
for (let el = document.elementFromPoint(arguments[0], arguments[1]); el; el = el.parentElement) {
  const m = getComputedStyle(el).backgroundColor.match(/[\\d.]+/g).map(Number);
  if (m.length === 3 || m[3] === 1) return m.slice(0, 3);
  if (m[3] !== 0) return null;
}
return null;
"""


def close_to(actual, expected, tolerance=3):
    return all(abs(a - e) <= tolerance for a, e in zip(actual, expected))


class LauncherWindowTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        def ready(session):
            # The page's own script puts up the logo; wait until it has been drawn.
            return session.title() == "Quorvel Game Launcher" and session.execute(FIND_LOGO)
        cls.launcher = launcher_suite.LauncherUnderDriver(LAUNCHER, DRIVER, ready)
        cls.session = cls.launcher.session
        cls.driver = cls.launcher.driver

    @classmethod
    def tearDownClass(cls):
        cls.launcher.stop()

    def test_page_comes_from_the_page_scheme(self):
        self.assertEqual(self.session.title(), "Quorvel Game Launcher")
        self.assertEqual(self.session.current_url(), "quorvel://localhost/index.html")
        self.assertEqual(self.session.capabilities.get("browserName"), "Quorvel")
        self.assertTrue(self.session.capabilities.get("browserVersion", "").startswith("0.12"))

    def test_window_icon_loads(self):
        # The launcher reports a missing or broken icon on standard error, which the driver
        # passes on; by now start-up is long over.
        self.assertNotIn("failed to load the default window icon", self.driver.log())

    def test_unknown_paths_and_assets_are_served(self):
        answers = self.session.execute_async(
            "const done = arguments[arguments.length - 1];"
            "const paths = ['/', '/no/such/page', '/quorvel.svg', '/%71uorvel.svg'];"
            "Promise.all(paths.map(p => fetch(p).then(r => r.text().then(t => ["
            "  r.status, r.headers.get('Content-Type'), t.length]))))"
            "  .then(done, e => done(String(e)));")
        index, unknown, logo, encoded_logo = answers
        self.assertEqual(index[:2], [200, "text/html"])
        self.assertEqual(unknown, index)
        self.assertEqual(logo[:2], [200, "image/svg+xml"])
        self.assertEqual(encoded_logo, logo)

    def test_served_page_carries_the_security_policy(self):
        policy = self.session.execute_async(
            "const done = arguments[arguments.length - 1];"
            "fetch('/index.html').then(r => done(r.headers.get('Content-Security-Policy')),"
            "  e => done(String(e)));")
        self.assertIn("script-src 'self'", policy)
        self.assertIn("object-src 'none'", policy)

    def test_injected_inline_script_does_not_run(self):
        outcome = self.session.execute_async(
            "const done = arguments[arguments.length - 1];"
            "document.addEventListener('securitypolicyviolation',"
            "  e => done({ran: window.__injected === true, directive: e.effectiveDirective}),"
            "  {once: true});"
            "const s = document.createElement('script');"
            "s.textContent = 'window.__injected = true';"
            "document.head.append(s);"
            "if (window.__injected === true) done({ran: true});")
        self.assertEqual(outcome, {"ran": False, "directive": "script-src-elem"})

    def test_view_does_not_leave_the_page_scheme(self):
        # A refused navigation never finishes loading, so the driver gives up on it; the
        # assertion is on where the view stays, not on timing.
        self.session.post("/timeouts", {"pageLoad": 3000})
        try:
            self.session.post("/url", {"url": "http://127.0.0.1:9/"})
        except WebDriverError as e:
            self.assertEqual(e.error, "timeout")
        finally:
            self.session.post("/timeouts", {"pageLoad": 300000})
        self.assertTrue(self.session.current_url().startswith("quorvel://localhost/"))
        self.assertEqual(self.session.title(), "Quorvel Game Launcher")

    def test_screenshot_shows_background_and_logo(self):
        # Element screenshots come back black; the full one is cropped by hand.
        def settled():
            first = self.session.screenshot_png()
            return first if first == self.session.screenshot_png() else None
        shot = png.decode(wait_for(settled, "two equal screenshots"))
        scale = self.session.execute("return window.devicePixelRatio;")
        rect = self.session.execute(
            "const r = (() => {" + FIND_LOGO + "})().getBoundingClientRect();"
            "return [r.left, r.top, r.width, r.height];")
        left, top, width, height = (v * scale for v in rect)

        # The page's own style sheet paints the top left corner.
        background = self.session.execute(BACKGROUND_AT, 4, 4)
        self.assertIsNotNone(background, "no opaque background at the corner")
        self.assertTrue(close_to(shot.pixel(int(4 * scale), int(4 * scale)), background),
                        (shot.pixel(int(4 * scale), int(4 * scale)), background))
        # Top middle of the logo's rounded square, above the play triangle.
        x, y = int(left + width / 2), int(top + height * 120 / 1024)
        self.assertTrue(close_to(shot.pixel(x, y), LOGO_INDIGO), shot.pixel(x, y))


def configure(launcher, driver):
    global LAUNCHER, DRIVER
    LAUNCHER, DRIVER = launcher, driver


if __name__ == "__main__":
    sys.exit(launcher_suite.main(__doc__, configure))
