"""Round trip of commands through the page's bridge of the real launcher: one answered in place
on the main thread (app_website_url) and one that crosses to the asynchronous runtime
(app_update_context).

Usage: bridge_roundtrip_bench.py LAUNCHER [WEBKIT_WEBDRIVER] [BATCHES]
Needs a display (xvfb-run) and WebKitWebDriver. The page's clock is coarse (WebKit rounds it
to about a millisecond), so calls are timed in batches of 50 sequential calls with the page's
monotonic clock (performance.now) and each batch gives one time per call; batches of the two
commands alternate after 200 warm-up calls of each. Prints p50 and p99 over BATCHES (100)
batches per command, with the machine's load.
"""
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from webdriver import Driver, Session, wait_for  # noqa: E402

BATCH = 50
COMMANDS = ("app_website_url", "app_update_context")

MEASURE = """
const [commands, batches, batch, done] = arguments;
const bridge = window.__QUORVEL_BRIDGE__;
(async () => {
  for (const cmd of commands) for (let i = 0; i < 200; i++) await bridge.invoke(cmd);
  const perCall = Object.fromEntries(commands.map(cmd => [cmd, []]));
  for (let b = 0; b < batches; b++) {
    for (const cmd of commands) {
      const start = performance.now();
      for (let i = 0; i < batch; i++) await bridge.invoke(cmd);
      perCall[cmd].push((performance.now() - start) / batch);
    }
  }
  done(perCall);
})().catch(e => done(String(e)));
"""


def percentile(sorted_values, p):
    index = min(len(sorted_values) - 1, max(0, round(p / 100 * len(sorted_values)) - 1))
    return sorted_values[index]


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    launcher = os.path.abspath(sys.argv[1])
    driver_binary = sys.argv[2] if len(sys.argv) > 2 else "WebKitWebDriver"
    batches = int(sys.argv[3]) if len(sys.argv) > 3 else 100
    home = tempfile.mkdtemp(prefix="quorvel-bench-")
    env = dict(os.environ, API_BASE_URL="http://127.0.0.1:9", NO_AT_BRIDGE="1")
    for name in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"):
        env[name] = os.path.join(home, name.lower())
        os.makedirs(env[name])
    driver = Driver(driver_binary, env, os.path.join(home, "driver.log"))
    try:
        session = Session(driver, {"webkitgtk:browserOptions": {"binary": launcher, "args": []}})
        wait_for(lambda: session.title() == "Quorvel Game Launcher", "the page title")
        wait_for(lambda: session.execute("return Boolean(window.__QUORVEL_BRIDGE__?.inLauncher);"),
                 "the page's bridge")
        load = os.getloadavg()
        measured = session.execute_async(MEASURE, list(COMMANDS), batches, BATCH)
        session.delete()
    finally:
        driver.stop()
        shutil.rmtree(home, ignore_errors=True)
    if not isinstance(measured, dict):
        print("failed:", measured, file=sys.stderr)
        return 1
    print(f"load {load[0]:.2f} {load[1]:.2f} {load[2]:.2f} (1, 5, 15 min); "
          f"{batches} batches of {BATCH} calls per command, alternating")
    for cmd, where in zip(COMMANDS, ("answered in place on the main thread", "crosses to the runtime")):
        times = sorted(measured[cmd])
        p50, p99 = percentile(times, 50), percentile(times, 99)
        print(f"{cmd} ({where}): per call p50 {p50:.3f} ms, p99 {p99:.3f} ms "
              f"(goal p50 <= 1 ms: {'met' if p50 <= 1.0 else 'missed'})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
