"""The page <-> native bridge of the real launcher, driven through WebKitWebDriver.

Usage: bridge_test.py LAUNCHER [WEBKIT_WEBDRIVER]
Needs a display (scripts/test provides Xvfb and a private session bus).

Automation: the launcher allows it only when WebKitWebDriver starts it (the driver's
`webkitgtk:browserOptions` name the launcher as its binary); the page's bridge is then
reached through the driver's script execution, as `window.__QUORVEL_BRIDGE__`.
"""
import hashlib
import http.server
import json
import os
import sys
import threading
import unittest
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import launcher_suite  # noqa: E402

LAUNCHER = None
DRIVER = "WebKitWebDriver"

# Files of a version "v1", served by a stand-in of the game server. The install reports
# progress once per MiB written, so these make a few messages.
FILES = {"a.bin": b"A" * 1_500_000, "data/b.bin": b"B" * 1_200_000, "c.bin": b"C" * 900_000}
MANIFEST = [{"fileName": name, "hash": hashlib.sha256(data).hexdigest(), "size": len(data)}
            for name, data in FILES.items()]

# Runs invoke(cmd, args) in the page; answers {ok, value} or {ok: false, error}.
INVOKE = """
const [cmd, args, done] = arguments;
window.__QUORVEL_BRIDGE__.invoke(cmd, args).then(
  value => done({ok: true, value}), error => done({ok: false, error}));
"""

# Posts {cmd, args} straight to the message handler, past the page's own JSON round trip, as
# a hostile page could. `args` is built in the page: NESTED n levels deep, or LARGE with a
# path of n bytes. The launcher answers every message with the text of its rejection: a
# refusal's text, or the JSON of a command's envelope.
POST_RAW = """
const [cmd, build, n, done] = arguments;
let args = {};
if (build === 'nested') for (let i = 1; i < n; ++i) args = {a: args};
if (build === 'large') args = {path: 'x'.repeat(n)};
const text = e => typeof e === 'string' ? e : (e instanceof Error ? e.message : String(e));
window.webkit.messageHandlers.quorvel.postMessage({cmd, args}).then(
  reply => done({resolved: true, text: reply}), error => done({resolved: false, text: text(error)}));
"""

NESTED, LARGE = "nested", "large"

INSTALL_WITH_PROGRESS = """
const done = arguments[arguments.length - 1];
const bridge = window.__QUORVEL_BRIDGE__;
const messages = [];
const channel = new bridge.Channel();
channel.onmessage = m => messages.push(m);
bridge.invoke('api_install_version',
    {gameId: 1, versionSlug: 'v1', versionName: '1.0', onProgress: channel})
  .then(value => done({ok: true, value, messages}), error => done({ok: false, error, messages}));
"""


class GameServer(http.server.ThreadingHTTPServer):
    class Handler(http.server.BaseHTTPRequestHandler):
        def log_message(self, *args):
            pass

        def do_GET(self):
            url = urllib.parse.urlsplit(self.path)
            path = "/" + url.path.lstrip("/")
            self.server.paths.append(path)
            query = urllib.parse.parse_qs(url.query)
            if path == "/api/manifest" and query.get("version") == ["v1"]:
                self.answer(json.dumps(MANIFEST).encode(), "application/json")
            elif path == "/api/manifest/v1/file" and query.get("path", [""])[0] in FILES:
                self.answer(FILES[query["path"][0]], "application/octet-stream")
            else:
                self.send_error(404)

        def answer(self, body, content_type):
            self.send_response(200)
            self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

    def __init__(self):
        super().__init__(("127.0.0.1", 0), self.Handler)
        self.paths = []
        self.thread = threading.Thread(target=self.serve_forever, daemon=True)
        self.thread.start()

    @property
    def url(self):
        return f"http://127.0.0.1:{self.server_address[1]}"


class BridgeTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = GameServer()

        def ready(session):
            return session.title() == "Quorvel Game Launcher" and session.execute(
                "return Boolean(window.__QUORVEL_BRIDGE__ && window.__QUORVEL_BRIDGE__.inLauncher);")
        try:
            # Trailing slashes that app_website_url must drop.
            cls.launcher = launcher_suite.LauncherUnderDriver(
                LAUNCHER, DRIVER, ready, "quorvel-e2e-bridge-", api_base_url=cls.server.url + "//")
        except BaseException:
            cls.server.shutdown()
            raise
        cls.session = cls.launcher.session
        cls.home = cls.launcher.home

    @classmethod
    def tearDownClass(cls):
        try:
            cls.launcher.stop()
        finally:
            cls.server.shutdown()

    def invoke(self, cmd, args=None):
        return self.session.execute_async(INVOKE, cmd, args or {})

    def test_local_command_answers(self):
        self.assertEqual(self.invoke("app_website_url"), {"ok": True, "value": self.server.url})
        self.assertEqual(self.invoke("app_update_context"),
                         {"ok": True, "value": {"installKind": "other", "gameRunning": False}})
        folder = self.invoke("api_get_download_dir")
        self.assertTrue(folder["ok"])
        self.assertEqual(folder["value"],
                         os.path.realpath(os.path.join(self.home, "xdg_data_home/quorvelclient/games")))

    def test_unknown_and_refused_calls_are_rejected_with_their_texts(self):
        cases = [
            ("api_no_such_command", {}, "Command api_no_such_command not found"),
            ("api_get_games ", {}, "Command api_get_games  not found"),
            ("APP_WEBSITE_URL", {}, "Command APP_WEBSITE_URL not found"),
            ("api_set_download_dir", {"path": 5},
             "invalid args `path` for command `api_set_download_dir`: invalid type: integer `5`, expected a string"),
            ("plugin:window|set_fullscreen", {}, "Command plugin:window|set_fullscreen not allowed by ACL"),
            ("plugin:process|exit", {}, "Command plugin:process|exit not allowed by ACL"),
        ]
        for cmd, args, error in cases:
            with self.subTest(cmd=cmd):
                self.assertEqual(self.invoke(cmd, args), {"ok": False, "error": error})

    def post_raw(self, cmd, build, n):
        return self.session.execute_async(POST_RAW, cmd, build, n)

    def test_oversized_and_deeply_nested_calls_are_refused_and_the_launcher_stays_up(self):
        too_large = {"resolved": False, "text": "Call refused: its message is larger than 16 MiB"}
        too_deep = {"resolved": False, "text": "Call refused: its arguments are nested deeper than 128 levels"}
        # Tens of MB a few times, then deep nesting. (From about 30,000 levels the web process
        # itself fails to send the message: that is WebKit's side, before the launcher.)
        for _ in range(3):
            self.assertEqual(self.post_raw("api_set_download_dir", LARGE, 40_000_000), too_large)
        self.assertEqual(self.post_raw("app_website_url", NESTED, 20_000), too_deep)
        self.assertEqual(self.post_raw("app_website_url", NESTED, 129), too_deep)
        # Up to the bounds, a call goes through.
        within = self.post_raw("app_website_url", NESTED, 128)
        self.assertEqual(json.loads(within["text"]), {"ok": True, "value": self.server.url})
        near = self.post_raw("api_no_such_command", LARGE, 16 * 1024 * 1024 - 1000)
        self.assertEqual(json.loads(near["text"]), {"ok": False, "error": "Command api_no_such_command not found"})
        self.assertEqual(self.invoke("app_website_url"), {"ok": True, "value": self.server.url})

    def test_bad_text_and_paths_are_refused_by_name(self):
        name = "api_" + "x" * 2_000_000
        self.assertEqual(self.invoke(name), {"ok": False, "error": "Command " + name[:80] + "\u2026 not found"})
        prefix = "invalid args `path` for command `api_set_download_dir`: "
        self.assertEqual(self.invoke("api_set_download_dir", {"path": "/a/games\u0000/other"}),
                         {"ok": False, "error": prefix + 'invalid value: string "/a/games\\0/other", '
                                                         "expected a path without NUL characters"})
        self.assertEqual(self.invoke("api_set_download_dir", {"path": "/a/\ud800games"}),
                         {"ok": False, "error": prefix + "invalid value: not valid text (a lone UTF-16 "
                                                         "surrogate), expected a string"})
        folder = self.invoke("api_get_download_dir")
        self.assertEqual(folder["value"],
                         os.path.realpath(os.path.join(self.home, "xdg_data_home/quorvelclient/games")))

    def test_install_progress_arrives_in_order_on_its_channel(self):
        outcome = self.session.execute_async(INSTALL_WITH_PROGRESS)
        self.assertEqual(outcome.get("error"), None)
        self.assertEqual((outcome["ok"], outcome["value"]), (True, None))
        messages = outcome["messages"]
        total = sum(len(data) for data in FILES.values())
        self.assertGreaterEqual(len(messages), 2, messages)
        self.assertEqual({m["totalBytes"] for m in messages}, {total})
        downloaded = [m["downloadedBytes"] for m in messages]
        self.assertEqual(downloaded, sorted(set(downloaded)), "messages out of order")
        self.assertLessEqual(downloaded[-1], total)
        installed = self.invoke("api_get_installed_versions")
        self.assertTrue(installed["ok"])
        self.assertEqual([(v["gameId"], v["versionSlug"]) for v in installed["value"]], [(1, "v1")])

    def test_no_foreign_frame_can_load(self):
        # A message names no frame; what keeps foreign frames (and their calls) out is that
        # the view never loads one.
        probe = self.server.url + "/frame-probe"
        self.session.execute_async("""
const [url, done] = arguments;
const frame = document.createElement('iframe');
frame.src = url;
document.body.append(frame);
setTimeout(() => { frame.remove(); done(null); }, 1500);
""", probe)
        self.assertNotIn("/frame-probe", self.server.paths)
        self.assertEqual(self.invoke("app_website_url"), {"ok": True, "value": self.server.url})


def configure(launcher, driver):
    global LAUNCHER, DRIVER
    LAUNCHER, DRIVER = launcher, driver


if __name__ == "__main__":
    sys.exit(launcher_suite.main(__doc__, configure))
