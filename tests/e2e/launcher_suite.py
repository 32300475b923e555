"""Runs a module's unittest cases against the launcher named on the command line.

Usage of a test script: SCRIPT LAUNCHER [WEBKIT_WEBDRIVER]; without a display it exits 77,
which CTest counts as skipped.
"""
import os
import sys
import unittest

SKIP = 77


def main(doc, configure):
    """configure(launcher_path, driver_path) stores the paths where the test cases read them."""
    if len(sys.argv) < 2:
        print(doc, file=sys.stderr)
        return 2
    configure(os.path.abspath(sys.argv[1]), sys.argv[2] if len(sys.argv) > 2 else "WebKitWebDriver")
    if not os.environ.get("DISPLAY"):
        print("skipped: no display (run under scripts/test or xvfb-run)", file=sys.stderr)
        return SKIP
    result = unittest.main(module="__main__", argv=[sys.argv[0], "-v"], exit=False).result
    return 0 if result.wasSuccessful() else 1


def save_settled_screenshot(session, folder, name):
    """Writes the window to folder/name once two screenshots in a row agree (one taken right
    after a change can be stale)."""
    from webdriver import wait_for

    previous = [None]

    def settled():
        shot = session.screenshot_png()
        same, previous[0] = shot == previous[0], shot
        return shot if same else None
    shot = wait_for(settled, f"a settled screenshot for {name}", pause=0.3)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(shot)


class LauncherUnderDriver:
    """The launcher started by WebKitWebDriver with its XDG folders in a fresh temporary folder
    and, unless told otherwise, no reachable server. `ready(session)` is polled until it
    holds; on failure the driver's log goes to standard error and everything is cleaned up."""

    # Nothing listens on the discard port: the launcher reaches no real server.
    NO_SERVER = "http://127.0.0.1:9"

    def __init__(self, launcher, driver, ready, prefix="quorvel-e2e-", api_base_url=NO_SERVER):
        import shutil
        import tempfile
        from webdriver import Driver, Session, wait_for

        self.home = tempfile.mkdtemp(prefix=prefix)
        env = dict(os.environ)
        for name in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"):
            env[name] = os.path.join(self.home, name.lower())
            os.makedirs(env[name])
        env["API_BASE_URL"] = api_base_url
        env["NO_AT_BRIDGE"] = "1"
        self.env = env
        self.driver = Driver(driver, env, os.path.join(self.home, "driver.log"))
        try:
            self.session = Session(self.driver, {"webkitgtk:browserOptions": {"binary": launcher, "args": []}})
            wait_for(lambda: ready(self.session), "the launcher to be ready")
        except BaseException:
            sys.stderr.write(self.driver.log())
            self.driver.stop()
            shutil.rmtree(self.home, ignore_errors=True)
            raise

    def stop(self):
        import shutil

        try:
            self.session.delete()
        finally:
            self.driver.stop()
            shutil.rmtree(self.home, ignore_errors=True)
