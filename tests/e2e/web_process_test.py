"""The real launcher when its web process crashes: the page is loaded again once, and a second
crash soon after brings up a native box instead of leaving a blank window.

Usage: web_process_test.py LAUNCHER [WEBKIT_WEBDRIVER]
Needs a display and xwininfo/xprop. The launcher runs on its own, not under the driver: the
driver ends its session when the page crashes.
"""
import ctypes
import ctypes.util
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import launcher_suite  # noqa: E402
from webdriver import wait_for  # noqa: E402

LAUNCHER = None
TITLE = "Quorvel Game Launcher"


def web_processes(parent):
    """Pids of the web processes the launcher started."""
    return [pid for pid, exe in launcher_suite.child_processes(parent)
            if os.path.basename(exe) == "WebKitWebProcess"]


def shown_widths(pid):
    """Widths of the mapped windows of process `pid`."""
    return [w["width"] for w in launcher_suite.windows_of(pid, TITLE) if w["viewable"]]


def resize(window, width, height):
    """Resizes an X window from outside, as a window manager would (none runs here)."""
    x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XResizeWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_uint, ctypes.c_uint]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(None)
    x11.XResizeWindow(display, int(window, 16), width, height)
    x11.XCloseDisplay(display)  # flushes


class WebProcessTest(unittest.TestCase):
    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="quorvel-webprocess-")
        env = dict(os.environ)
        for name in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"):
            env[name] = os.path.join(self.home, name.lower())
            os.makedirs(env[name])
        env["API_BASE_URL"] = launcher_suite.LauncherUnderDriver.NO_SERVER
        env["NO_AT_BRIDGE"] = "1"
        self.log = open(os.path.join(self.home, "launcher.log"), "w+")
        self.launcher = subprocess.Popen([LAUNCHER], env=env, stdout=self.log, stderr=subprocess.STDOUT)

    def tearDown(self):
        if self.launcher.poll() is None:
            self.launcher.terminate()
            try:
                self.launcher.wait(timeout=30)
            except subprocess.TimeoutExpired:
                self.launcher.kill()
                self.launcher.wait()
        self.log.close()
        shutil.rmtree(self.home, ignore_errors=True)

    def crash_page(self):
        """Ends the current web process at once, as a crash would (it shrugs off a SIGSEGV
        sent from outside)."""
        pid = wait_for(lambda: web_processes(self.launcher.pid), "the web process")[0]
        os.kill(pid, signal.SIGKILL)

    def test_a_crashed_page_is_reloaded_and_a_second_crash_asks_instead_of_a_blank_window(self):
        pid = self.launcher.pid
        # The page sizes the window for its login view: it has loaded and runs.
        wait_for(lambda: shown_widths(pid) == [960], "the page's login view")
        # Wider, so that the reloaded page shows itself by sizing the window again.
        window = launcher_suite.windows_of(pid, TITLE)[0]["id"]
        resize(window, 1000, 760)
        wait_for(lambda: shown_widths(pid) == [1000], "the wider window")
        self.crash_page()
        # The reloaded page runs (in a web process of its own); no box comes up for the first crash.
        wait_for(lambda: shown_widths(pid) == [960], "the reloaded page")
        self.crash_page()
        wait_for(lambda: len(shown_widths(pid)) == 2, "the box that names the failure")
        self.assertIsNone(self.launcher.poll())


def configure(launcher, driver):
    global LAUNCHER
    LAUNCHER = launcher


if __name__ == "__main__":
    sys.exit(launcher_suite.main(__doc__, configure))
