"""The player's main road in the real launcher against the development server, driven through
WebKitWebDriver: sign in through the login button and the system browser, the library, a
game's install with live progress and verified files, starting and ending the game with its
play session, a restart that stays signed in, and logging out.

Usage: main_road_test.py LAUNCHER WEBKIT_WEBDRIVER DEVSERVER ARTIFACTS_DIR
Needs a display (scripts/test provides Xvfb and a private session bus). Screenshots of the
library and of the installed game's page are written to ARTIFACTS_DIR.

The system browser is GIO's default handler for http and https inside the test's own XDG
folders: test_browser.py, which follows the sign-in page's redirect back to the launcher.
"""
import hashlib
import json
import os
import shutil
import stat
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import launcher_suite  # noqa: E402
from launcher_suite import DevServer, PageDriving, install_test_browser, read_lines  # noqa: E402
from webdriver import Driver, Session, WebDriverError, wait_for  # noqa: E402

LAUNCHER = None
DRIVER = "WebKitWebDriver"
DEVSERVER = None
ARTIFACTS = None
TITLE = "Quorvel Game Launcher"
GAME, GAME_ID, GAME_SLUG = "Sternenfall", 1, "sternenfall"
# The newest version of the sample game in its "live" channel, which a fresh library picks.
VERSION_SLUG, VERSION_NAME = "sternenfall-1.1.0", "1.1.0"
CALLBACK_PAGE = "Anmeldung abgeschlossen. Du kannst dieses Fenster schließen."
SESSION_EXPIRED = "Sitzung abgelaufen. Bitte melde dich erneut an."

# Watches what the player sees of an install, and every message the launcher delivers to the
# page's channels, from now on. The launcher delivers through window.__QUORVEL_BRIDGE__, so a
# view of it that notes each message on the way sees exactly what the page gets.
WATCH_INSTALL = """
const bridge = window.__QUORVEL_BRIDGE__;
const seen = window.__roadSeen = {messages: [], labels: [], bars: []};
const watching = Object.create(bridge, {deliver: {value: (id, message) => {
  seen.messages.push(message);
  return bridge.deliver(id, message);
}}});
Object.defineProperty(window, '__QUORVEL_BRIDGE__', {value: watching, configurable: true});
const note = (list, value) => { if (list[list.length - 1] !== value) list.push(value); };
const look = () => {
  note(seen.labels, document.querySelector('.btn-action')?.textContent.trim() ?? null);
  const bar = document.querySelector('[role=progressbar][aria-label=Download]');
  if (bar) note(seen.bars, bar.getAttribute('aria-valuenow'));
};
new MutationObserver(look).observe(document.body,
    {subtree: true, childList: true, attributes: true, characterData: true});
look();
"""


def sha256_file(path):
    digest = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()


class Launcher:
    """The launcher as WebKitWebDriver starts it, with the environment given."""

    def __init__(self, env, log_path):
        self.driver = Driver(DRIVER, env, log_path)
        try:
            self.session = Session(self.driver, {"webkitgtk:browserOptions": {"binary": LAUNCHER, "args": []}})
            wait_for(lambda: self.session.title() == TITLE and self.session.execute(
                "return Boolean(window.__QUORVEL_BRIDGE__?.inLauncher);"), "the launcher's page")
        except BaseException:
            self.driver.stop()
            raise

    def processes(self):
        """Ids of the launcher processes the driver started (its children running LAUNCHER)."""
        return [pid for pid, exe in launcher_suite.child_processes(self.driver.process.pid)
                if exe == os.path.realpath(LAUNCHER)]

    def stop(self):
        try:
            self.session.delete()
        except (WebDriverError, OSError):
            pass  # the launcher may have quit by itself
        finally:
            self.driver.stop()


class MainRoadTest(PageDriving, unittest.TestCase):
    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="quorvel-road-")
        self.addCleanup(shutil.rmtree, self.home, ignore_errors=True)
        env = dict(os.environ)
        for name in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"):
            env[name] = os.path.join(self.home, name.lower())
            os.makedirs(env[name])
        self.browser_log = os.path.join(self.home, "browser.log")
        install_test_browser(env, self.browser_log)
        self.server = DevServer(DEVSERVER, self.home)
        self.addCleanup(self.server.stop)
        env["API_BASE_URL"] = self.server.url
        env["NO_AT_BRIDGE"] = "1"
        # The sample game writes what it was started with here and runs until it is removed.
        self.game_report = os.path.join(self.home, "game-report")
        env["QUORVEL_SAMPLE_REPORT"] = self.game_report
        for name in ("QUORVEL_API_URL", "QUORVEL_TICKET"):
            env.pop(name, None)
        self.env = env
        self.config_dir = os.path.join(env["XDG_CONFIG_HOME"], "quorvelclient")
        self.launcher = None
        self.driver_logs = []

    def tearDown(self):
        if self.launcher:
            self.launcher.stop()

    def dump_logs(self):
        for log in self.driver_logs:
            sys.stderr.write(f"--- launcher and driver ({os.path.basename(log)}):\n"
                             + "\n".join(read_lines(log)) + "\n")
        sys.stderr.write("--- development server:\n" + self.server.log() + "\n")
        sys.stderr.write("--- test browser:\n" + "\n".join(read_lines(self.browser_log)) + "\n")

    # --- the launcher and its page

    def start_launcher(self):
        log = os.path.join(self.home, f"driver-{len(self.driver_logs) + 1}.log")
        self.driver_logs.append(log)
        self.launcher = Launcher(self.env, log)
        self.session = self.launcher.session

    def read_config(self):
        with open(os.path.join(self.config_dir, "config.json"), encoding="utf-8") as f:
            return json.load(f)

    # --- the road

    def test_sign_in_install_play_restart_and_log_out(self):
        try:
            self.start_launcher()
            self.sign_in()
            install_path = self.install_game()
            self.play_game(install_path)
            self.restart_signed_in()
            self.assert_token_kept_secret()
            self.log_out()
        except BaseException:
            self.dump_logs()
            raise

    def sign_in(self):
        self.press_login()

        # The browser got the sign-in page and was sent back to the launcher's own listener.
        def browsed():
            try:
                visits = [json.loads(line) for line in read_lines(self.browser_log)]
            except ValueError:
                return None  # a line still being written
            done = len(visits) >= 2 or any("failed" in v or "refused" in v for v in visits)
            return visits if done else None
        visits = wait_for(browsed, "the browser's sign-in")
        self.assertTrue(all("url" in v for v in visits), visits)
        authorize, callback = visits[0], visits[1]
        self.assertTrue(authorize["url"].startswith(self.server.url + "/oauth2/authorize?"), authorize)
        self.assertEqual(authorize["status"], 302)
        self.assertRegex(callback["url"], r"^http://127\.0\.0\.1:\d+/callback$")
        self.assertEqual(callback["status"], 200)
        self.assertIn(CALLBACK_PAGE, callback["body"])

        wait_for(lambda: len(self.find(".game-row")) == 2, "the player's games")
        self.assertEqual(self.texts(".game-row-name"), ["Sternenfall", "Moorland"])
        self.assertEqual(self.texts(".game-row-state"), ["Nicht installiert"] * 2)
        self.assertEqual(self.text(".library-name"), "Testspieler")
        self.assertEqual(len(self.server.requests(r"POST /oauth2/token -> 200")), 1)
        self.assertEqual(self.invoke("api_get_current_user"),
                         {"ok": True, "value": ["spieler@quorvel.test", "Testspieler"]})

        # The library's own view: a card per game, none installed yet.
        self.click(self.by_text(".nav-item", "Bibliothek"))
        wait_for(lambda: len(self.find(".game-card")) == 2, "the library's cards")
        self.assertEqual(self.texts(".game-card-name"), ["Sternenfall", "Moorland"])
        self.assertEqual(self.find(".game-badge.installed"), [])
        self.save_screenshot(ARTIFACTS, "library.png")

    def install_game(self):
        self.click(self.by_text(".game-card", GAME, ".game-card-name"))
        wait_for(lambda: self.text(".hero-name") == GAME, "the game's page")
        manifest = launcher_suite.fetch_json(f"{self.server.url}/api/manifest?version={VERSION_SLUG}")
        total = sum(entry["size"] for entry in manifest)
        # The button offers the install with the size of the version it will install.
        size = f"{total / 1048576:.1f} MB"
        wait_for(lambda: self.text(".btn-action") == f"Installieren ({size})", "the download size")

        self.session.execute(WATCH_INSTALL)
        self.click(self.find(".btn-action")[0])
        wait_for(lambda: self.text(".btn-action") == "Spielen", "the install to finish", seconds=120)
        self.assertIsNone(self.text(".action-errors"))
        self.assertEqual(self.texts(".game-row-state"), ["Installiert", "Nicht installiert"])

        seen = self.session.execute("return window.__roadSeen;")
        progress = [m for m in seen["messages"] if isinstance(m, dict) and "totalBytes" in m]
        self.assertTrue(progress, seen)
        self.assertEqual({m["totalBytes"] for m in progress}, {total})
        downloaded = [m["downloadedBytes"] for m in progress]
        # One message per MiB at most, never past the total.
        steps = [b - a for a, b in zip([0] + downloaded, downloaded)]
        self.assertTrue(all(step >= 1 << 20 for step in steps), downloaded)
        self.assertLessEqual(downloaded[-1], total)
        self.assertTrue(seen["bars"], "no progress bar was shown")
        self.assertIn(f"Lädt herunter... (0.0 MB / {size})", seen["labels"])

        # config.json records the install, inside the download folder, with the files as
        # the manifest has them.
        download_dir = self.invoke("api_get_download_dir")["value"]
        installs = self.read_config()["installs"]
        self.assertEqual(len(installs), 1, installs)
        record = installs[0]
        self.assertEqual({k: record[k] for k in ("server", "gameId", "platform", "versionSlug", "versionName")},
                         {"server": self.server.url, "gameId": GAME_ID, "platform": "linux-x86_64",
                          "versionSlug": VERSION_SLUG, "versionName": VERSION_NAME})
        path = record["path"]
        self.assertEqual(os.path.commonpath([path, download_dir]), download_dir)
        for entry in manifest:
            with self.subTest(file=entry["fileName"]):
                file_path = os.path.join(path, entry["fileName"])
                self.assertEqual(os.path.getsize(file_path), entry["size"])
                self.assertEqual(sha256_file(file_path), entry["hash"])
        self.assertEqual(self.invoke("api_get_installed_versions"), {"ok": True, "value": installs})
        self.save_screenshot(ARTIFACTS, "game-installed.png")
        return path

    def play_game(self, install_path):
        self.click(self.find(".btn-action")[0])
        wait_for(lambda: os.path.exists(self.game_report), "the game to start")
        with open(self.game_report, encoding="utf-8") as f:
            started_with = dict(line.split("=", 1) for line in f.read().splitlines())
        self.assertEqual(started_with, {"QUORVEL_API_URL": self.server.url, "QUORVEL_TICKET": "vorhanden",
                                        "PWD": os.path.realpath(install_path)})
        starts = self.server.requests(r"POST /api/playtime/start -> 200")
        self.assertEqual(len(starts), 1, self.server.log())
        wait_for(lambda: self.invoke("app_update_context")["value"]["gameRunning"] is True,
                 "the launcher to count the game as running")
        self.assertFalse(self.server.requests(r"POST /api/playtime/stop/\d+ -> \d+"))

        # The player quits the game: the launcher closes its session on the server.
        os.remove(self.game_report)
        stops = wait_for(lambda: self.server.requests(r"POST /api/playtime/stop/(\d+) -> (\d+)"),
                         "the session's stop")
        self.assertEqual([m.groups() for m in stops], [("1", "200")])
        wait_for(lambda: self.invoke("app_update_context")["value"]["gameRunning"] is False,
                 "the launcher to see the game end")

    def restart_signed_in(self):
        first = self.launcher
        processes = first.processes()
        self.assertEqual(len(processes), 1, "the launcher process was not found")
        # The page asks the launcher to quit, as the tray's menu would; the window may be gone
        # before the driver's call returns.
        try:
            self.session.execute("window.__QUORVEL_BRIDGE__.invoke('app_quit').catch(() => {});")
        except WebDriverError:
            pass
        wait_for(lambda: not os.path.exists(f"/proc/{processes[0]}"), "the launcher to quit")
        first.stop()
        self.launcher = None

        self.start_launcher()
        # The stored session is checked against the server and the library comes straight up.
        wait_for(lambda: len(self.find(".game-row")) == 2, "the library after the restart")
        self.assertEqual(self.find(".login-button"), [])
        self.assertEqual(self.invoke("api_check_session"), {"ok": True, "value": None})
        self.assertEqual(self.invoke("api_get_current_user"),
                         {"ok": True, "value": ["spieler@quorvel.test", "Testspieler"]})
        self.assertEqual(len(self.server.requests(r"POST /oauth2/token -> 200")), 1, "signed in anew")
        self.assertEqual([v["versionSlug"] for v in self.invoke("api_get_installed_versions")["value"]],
                         [VERSION_SLUG])

    def assert_token_kept_secret(self):
        """Without a secret service the token sits in an owner-only file; it never reaches a
        log. (It is compared, never printed.)"""
        token_file = os.path.join(self.config_dir, "auth_token")
        if not os.path.exists(token_file):
            return
        self.assertEqual(stat.S_IMODE(os.stat(token_file).st_mode), 0o600)
        self.assertEqual(stat.S_IMODE(os.stat(self.config_dir).st_mode), 0o700)
        with open(token_file, encoding="utf-8") as f:
            token = f.read().strip()
        self.assertTrue(token)
        logs = self.driver_logs + [self.server.log_path, self.browser_log]
        leaked = [os.path.basename(log) for log in logs if token in "\n".join(read_lines(log))]
        self.assertEqual(leaked, [], "the token appears in these logs")

    def log_out(self):
        self.click(self.find(".user-logout")[0])
        wait_for(lambda: self.find(".login-button.btn-primary"), "the login screen")
        self.assertEqual(len(self.server.requests(r"POST /api/auth/logout -> 204")), 1, self.server.log())
        self.assertEqual(self.invoke("api_get_current_user"), {"ok": False, "error": SESSION_EXPIRED})
        self.assertFalse(os.path.exists(os.path.join(self.config_dir, "auth_token")))


def configure(launcher, driver):
    global LAUNCHER, DRIVER, DEVSERVER, ARTIFACTS
    LAUNCHER, DRIVER = launcher, driver
    if len(sys.argv) != 5:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    DEVSERVER, ARTIFACTS = os.path.abspath(sys.argv[3]), os.path.abspath(sys.argv[4])


if __name__ == "__main__":
    sys.exit(launcher_suite.main(__doc__, configure))
