"""The shell's plugins in the real launcher under Xvfb: second start, window commands read back
from the X server, the opener's scope and the tray warning, driven through WebKitWebDriver.

Usage: plugins_test.py LAUNCHER [WEBKIT_WEBDRIVER]
Needs a display (scripts/test provides Xvfb and a private session bus) and xwininfo/xprop.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import launcher_suite  # noqa: E402
from webdriver import wait_for  # noqa: E402

LAUNCHER = None
DRIVER = "WebKitWebDriver"
TITLE = "Quorvel Game Launcher"
TRAY_WARNING = "Warnung: Tray-Icon konnte nicht erstellt werden: "

# Runs invoke(cmd, args) in the page; answers {ok, value} or {ok: false, error}.
INVOKE = """
const [cmd, args, done] = arguments;
window.__QUORVEL_BRIDGE__.invoke(cmd, args).then(
  value => done({ok: true, value}), error => done({ok: false, error}));
"""


def x_window(session):
    """What the X server says about the launcher's window (the one the driver started): id,
    position, size, mapping; None while it has none."""
    pid = launcher_suite.launched_by(session.driver, LAUNCHER)
    windows = launcher_suite.windows_of(pid, TITLE) if pid else []
    return windows[0] if windows else None


def x_property(window_id, name):
    return subprocess.run(["xprop", "-id", window_id, name], capture_output=True, text=True).stdout


def screen_size():
    out = subprocess.run(["xwininfo", "-root"], capture_output=True, text=True).stdout
    return (int(re.search(r"Width:\s+(\d+)", out).group(1)),
            int(re.search(r"Height:\s+(\d+)", out).group(1)))


class PluginsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        def ready(session):
            # The page sizes the window for its login view first (960 x 720 fits this screen).
            return (session.title() == TITLE and session.execute("return !!window.__QUORVEL_BRIDGE__")
                    and (x_window(session) or {}).get("width") == 960)
        cls.launcher = launcher_suite.LauncherUnderDriver(LAUNCHER, DRIVER, ready, "quorvel-plugins-")
        cls.env, cls.driver, cls.session = cls.launcher.env, cls.launcher.driver, cls.launcher.session

    @classmethod
    def tearDownClass(cls):
        cls.launcher.stop()

    def invoke(self, cmd, args=None):
        return self.session.execute_async(INVOKE, cmd, args or {})

    def window(self):
        return x_window(self.session)

    def test_window_has_no_system_frame(self):
        hints = x_property(self.window()["id"], "_MOTIF_WM_HINTS")
        # flags, functions, decorations, ...: the decorations hint is set and says none.
        numbers = [int(n, 16 if n.startswith("0x") else 10) for n in re.findall(r"0x[0-9a-f]+|\d+", hints.split("=")[-1])]
        self.assertTrue(numbers and numbers[0] & 2, hints)
        self.assertEqual(numbers[2], 0, hints)

    def test_size_min_size_and_center_take_effect(self):
        self.assertEqual(self.invoke("plugin:window|set_min_size", {"width": 640, "height": 480}),
                         {"ok": True, "value": None})
        wait_for(lambda: "minimum size: 640 by 480" in x_property(self.window()["id"], "WM_NORMAL_HINTS"),
                 "the minimum size")
        self.assertEqual(self.invoke("plugin:window|set_size", {"width": 700, "height": 500}),
                         {"ok": True, "value": None})
        wait_for(lambda: (self.window()["width"], self.window()["height"]) == (700, 500), "the new size")
        self.assertEqual(self.invoke("plugin:window|center"), {"ok": True, "value": None})
        width, height = screen_size()
        wait_for(lambda: (self.window()["x"], self.window()["y"]) == ((width - 700) // 2, (height - 500) // 2),
                 "the centred position")
        monitor = self.invoke("plugin:window|current_monitor")["value"]
        self.assertEqual(monitor["workArea"]["size"], {"width": width, "height": height})

    def test_to_tray_without_a_tray_keeps_the_window_and_a_second_start_exits_0_writing_nothing(self):
        # What "In Tray minimieren" does. No StatusNotifier host runs here: hidden, the window
        # could not be found again, so it is minimised onto the task bar instead (no window
        # manager acts on that here: it stays mapped).
        self.assertEqual(self.invoke("plugin:window|set_skip_taskbar", {"skip": True}),
                         {"ok": True, "value": None})
        self.assertEqual(self.invoke("plugin:window|hide"), {"ok": True, "value": None})
        self.assertTrue(self.session.execute("return true"))  # one more round trip
        self.assertTrue(self.window()["viewable"])

        # Same configuration folder (that is what makes it a second start of this launcher),
        # but a data folder of its own: the second start must write nothing, not even
        # config.json, which the first one already saved.
        config = os.path.join(self.env["XDG_CONFIG_HOME"], "quorvelclient", "config.json")
        with open(config, "rb") as f:
            saved = f.read()
        saved_mtime = os.stat(config).st_mtime_ns
        second_home = tempfile.mkdtemp(prefix="quorvel-second-")
        try:
            env = dict(self.env)
            env["XDG_DATA_HOME"] = os.path.join(second_home, "data")
            second = subprocess.run([LAUNCHER], env=env, capture_output=True, text=True, timeout=60)
            self.assertEqual(second.returncode, 0, second.stderr)
            self.assertEqual(os.listdir(second_home), [])
        finally:
            shutil.rmtree(second_home, ignore_errors=True)
        with open(config, "rb") as f:
            self.assertEqual(f.read(), saved)
        self.assertEqual(os.stat(config).st_mtime_ns, saved_mtime)
        wait_for(lambda: self.window()["viewable"], "the window to come back")
        self.assertNotIn("_NET_WM_STATE_SKIP_TASKBAR", x_property(self.window()["id"], "_NET_WM_STATE"))

    def test_opener_refuses_other_schemes_with_the_exact_text(self):
        for url in ("file:///etc/passwd", "javascript:alert(1)", "quorvel://localhost/index.html"):
            self.assertEqual(self.invoke("plugin:opener|open_url", {"url": url}),
                             {"ok": False, "error": "Not allowed to open url " + url})

    def test_app_commands_answer_name_and_version(self):
        self.assertEqual(self.invoke("plugin:app|name"), {"ok": True, "value": "Quorvel"})
        self.assertEqual(self.invoke("plugin:app|version"), {"ok": True, "value": "0.12.0"})

    def test_close_request_goes_to_a_listening_page_and_the_window_stays(self):
        heard = self.session.execute_async("""
            const done = arguments[arguments.length - 1];
            const bridge = window.__QUORVEL_BRIDGE__;
            bridge.listen('quorvel://close-requested', () => done('heard'));
            bridge.invoke('plugin:event|listen', {event: 'quorvel://close-requested'})
              .then(() => bridge.invoke('plugin:window|close'))
              .catch(error => done('failed: ' + error));
        """)
        self.assertEqual(heard, "heard")
        self.assertTrue(self.window()["viewable"])
        self.assertEqual(self.session.title(), TITLE)

    def test_without_a_tray_the_warning_prints_once_and_the_launcher_goes_on(self):
        wait_for(lambda: TRAY_WARNING in self.driver.log(), "the tray warning")
        self.assertEqual(self.driver.log().count(TRAY_WARNING), 1)
        self.assertEqual(self.session.title(), TITLE)


def configure(launcher, driver):
    global LAUNCHER, DRIVER
    LAUNCHER, DRIVER = launcher, driver


if __name__ == "__main__":
    sys.exit(launcher_suite.main(__doc__, configure))
