"""Round trip of a local command through the page's bridge of the real launcher.

Usage: bridge_roundtrip_bench.py LAUNCHER [WEBKIT_WEBDRIVER] [CALLS]
Needs a display (xvfb-run) and WebKitWebDriver. Prints p50 and p99 over CALLS (1,000)
sequential calls of app_website_url, timed in the page from invoke() to its answer.
"""
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from webdriver import Driver, Session, wait_for  # noqa: E402

MEASURE = """
const [calls, done] = arguments;
const bridge = window.__QUORVEL_BRIDGE__;
(async () => {
  for (let i = 0; i < 50; i++) await bridge.invoke('app_website_url');  // warm up
  const times = [];
  const begin = performance.now();
  for (let i = 0; i < calls; i++) {
    const start = performance.now();
    await bridge.invoke('app_website_url');
    times.push(performance.now() - start);
  }
  done({times, total: performance.now() - begin});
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
    calls = int(sys.argv[3]) if len(sys.argv) > 3 else 1000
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
        measured = session.execute_async(MEASURE, calls)
        session.delete()
    finally:
        driver.stop()
        shutil.rmtree(home, ignore_errors=True)
    if not isinstance(measured, dict):
        print("failed:", measured, file=sys.stderr)
        return 1
    times = sorted(measured["times"])
    p50, p99 = percentile(times, 50), percentile(times, 99)
    mean = measured["total"] / calls
    # The page's clock is coarse (WebKit rounds it), so the mean over all calls is printed too.
    print(f"app_website_url round trip over {calls} calls: p50 {p50:.3f} ms, p99 {p99:.3f} ms, "
          f"mean {mean:.3f} ms (goal p50 <= 1 ms: {'met' if p50 <= 1.0 else 'missed'})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
