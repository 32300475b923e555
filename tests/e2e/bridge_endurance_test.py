"""The bridge under long use: hundreds of thousands of page calls of every kind in the real
launcher, which must still be alive and answering correctly at the end.

Usage: bridge_endurance_test.py LAUNCHER WEBKIT_WEBDRIVER DEVSERVER ARTIFACTS_DIR
Needs a display (scripts/test provides Xvfb and a private session bus).
"""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import launcher_suite  # noqa: E402

PATHS = {}
CALLS = 200_000
BATCH = 4_000

# One batch of calls, 50 in flight at a time, cycling through a command answered in place, one
# that calls the REST server, an unknown command, and a raw message, past the page's bridge,
# that the launcher refuses for its depth. Every answer is checked; the first wrong one is kept.
BATCH_SCRIPT = """
const [count, url, done] = arguments;
const bridge = window.__QUORVEL_BRIDGE__;
let deep = {};
for (let i = 0; i < 129; ++i) deep = {a: deep};
const text = (e) => typeof e === 'string' ? e : (e instanceof Error ? e.message : String(e));
const kinds = [
  () => bridge.invoke('app_website_url').then((v) => v === url || ['local', v]),
  () => bridge.invoke('api_get_game_news', {gameSlug: 'sternenfall', page: 1, size: 5})
      .then((v) => (Array.isArray(v?.entries) && v.entries.length > 0) || ['rest', v]),
  () => bridge.invoke('api_no_such_command').then((v) => ['unknown', v],
      (e) => e === 'Command api_no_such_command not found' || ['unknown', e]),
  () => window.webkit.messageHandlers.quorvel.postMessage({cmd: 'app_website_url', args: deep})
      .then((v) => ['raw', v], (e) => text(e) === 'Call refused: its arguments are nested deeper than 128 levels'
          || ['raw', text(e)]),
];
(async () => {
  let answered = 0, wrong = 0, first = null;
  for (let at = 0; at < count; at += 50) {
    const outcomes = await Promise.all(Array.from({length: 50}, (_, i) =>
        kinds[(at + i) % kinds.length]().catch((e) => ['threw', text(e)])));
    for (const outcome of outcomes) {
      answered += 1;
      if (outcome !== true) { wrong += 1; first = first ?? outcome; }
    }
  }
  done({answered, wrong, first});
})();
"""


class BridgeEnduranceTest(launcher_suite.DevServerCase):
    PATHS = PATHS
    PREFIX = "quorvel-e2e-endurance-"

    def test_the_launcher_answers_every_call_of_a_long_session(self):
        pid = launcher_suite.launched_by(self.launcher.driver, self.PATHS["launcher"])
        answered = 0
        try:
            while answered < CALLS:
                outcome = self.session.execute_async(BATCH_SCRIPT, BATCH, self.server.url)
                self.assertEqual((outcome["wrong"], outcome["first"]), (0, None),
                                 f"after {answered} calls")
                answered += outcome["answered"]
        except Exception:
            self.dump_logs()
            raise
        self.assertEqual(launcher_suite.launched_by(self.launcher.driver, self.PATHS["launcher"]), pid)
        self.assertEqual(self.invoke("app_website_url"), {"ok": True, "value": self.server.url})


if __name__ == "__main__":
    sys.exit(launcher_suite.main(__doc__, launcher_suite.devserver_paths(PATHS, __doc__)))
