"""Runs a module's unittest cases against the launcher named on the command line, and what
the real-window tests share: the launcher under WebKitWebDriver, the development server, the
test browser as the desktop's default handler, and driving the page.

Usage of a test script: SCRIPT LAUNCHER [WEBKIT_WEBDRIVER]; without a display it exits 77,
which CTest counts as skipped.
"""
import json
import os
import re
import subprocess
import sys
import time
import unittest
import urllib.request

SKIP = 77
HERE = os.path.dirname(os.path.abspath(__file__))
ELEMENT = "element-6066-11e4-a52e-4f735466cecf"

# Centres the element and gives its place, or null while something else is on top of its centre.
PLACE_ON_TOP = """
const e = arguments[0];
e.scrollIntoView({block: 'center'});
const r = e.getBoundingClientRect();
const top = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
return top && (top === e || e.contains(top)) ? [r.left, r.top, r.width, r.height] : null;
"""

# Runs invoke(cmd, args) in the page; answers {ok, value} or {ok: false, error}.
INVOKE = """
const [cmd, args, done] = arguments;
window.__QUORVEL_BRIDGE__.invoke(cmd, args).then(
  value => done({ok: true, value}), error => done({ok: false, error}));
"""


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


def child_processes(parent):
    """(pid, executable) of every running process whose parent is `parent`; the executable is
    the resolved path of its program file."""
    found = []
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/stat") as f:
                ppid = int(f.read().rsplit(")", 1)[1].split()[1])
            exe = os.path.realpath(os.readlink(f"/proc/{name}/exe"))
        except (OSError, IndexError, ValueError):
            continue
        if ppid == parent:
            found.append((int(name), exe))
    return found


def windows_of(pid, title):
    """The top-level X windows titled `title` that belong to process `pid`, each as a dict of
    id, x, y, width, height and viewable. Other tests share the display, and their launchers'
    windows carry the same title, so a window is only ever told apart by its owner."""
    for _ in range(20):
        # xwininfo fails when a window comes or goes while it walks the tree: ask again.
        tree = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True)
        if tree.returncode == 0:
            break
        time.sleep(0.1)
    else:
        return []
    found = []
    for window in re.findall(r"^\s*(0x[0-9a-f]+) \"" + re.escape(title) + "\"", tree.stdout, re.M):
        owner = subprocess.run(["xprop", "-id", window, "_NET_WM_PID"], capture_output=True, text=True).stdout
        if not owner.strip().endswith(f"= {pid}"):
            continue
        state = subprocess.run(["xwininfo", "-id", window], capture_output=True, text=True)
        if state.returncode != 0:
            continue  # gone meanwhile
        info = {"id": window, "viewable": "IsViewable" in state.stdout}
        for key, label in (("x", "Absolute upper-left X"), ("y", "Absolute upper-left Y"),
                           ("width", "Width"), ("height", "Height")):
            info[key] = int(re.search(label + r":\s+(-?\d+)", state.stdout).group(1))
        found.append(info)
    return found


def launched_by(driver, executable):
    """The pid of the process running `executable` that the driver started, or None."""
    program = os.path.realpath(executable)
    return next((pid for pid, exe in child_processes(driver.process.pid) if exe == program), None)


class LauncherUnderDriver:
    """The launcher started by WebKitWebDriver with its XDG folders in a fresh temporary folder
    and, unless told otherwise, no reachable server. `ready(session)` is polled until it
    holds; on failure the driver's log goes to standard error and everything is cleaned up.
    `prepare(env)`, when given, runs on the launcher's environment before it starts."""

    # Nothing listens on the discard port: the launcher reaches no real server.
    NO_SERVER = "http://127.0.0.1:9"

    def __init__(self, launcher, driver, ready, prefix="quorvel-e2e-", api_base_url=NO_SERVER, prepare=None):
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
        if prepare:
            prepare(env)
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


def read_lines(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read().splitlines()
    except FileNotFoundError:
        return []


def fetch_json(url):
    with urllib.request.urlopen(url, timeout=30) as answer:
        return json.loads(answer.read())


def post_json(url, body):
    """POSTs body as JSON; the answer's JSON, or None for an empty one."""
    request = urllib.request.Request(url, data=json.dumps(body).encode(), method="POST",
                                     headers={"Content-Type": "application/json"})
    with urllib.request.urlopen(request, timeout=30) as answer:
        text = answer.read()
    return json.loads(text) if text else None


def desktop_quote(arg):
    """One argument of a desktop entry's Exec line, quoted as that file format asks (and then
    escaped once more, as every string value there is)."""
    quoted = '"' + re.sub(r'(["`$\\])', r"\\\1", arg) + '"'
    return quoted.replace("\\", "\\\\")


def install_test_browser(env, browser_log):
    """Makes test_browser.py, logging to browser_log, GIO's default handler of http and https
    inside the XDG folders of env."""
    applications = os.path.join(env["XDG_DATA_HOME"], "applications")
    os.makedirs(applications)
    script = os.path.join(HERE, "test_browser.py")
    exec_line = " ".join(desktop_quote(a) for a in (sys.executable, script, browser_log)) + " %u"
    with open(os.path.join(applications, "quorvel-test-browser.desktop"), "w") as f:
        f.write("[Desktop Entry]\nType=Application\nName=Test browser\nNoDisplay=true\n"
                f"Exec={exec_line}\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n")
    with open(os.path.join(env["XDG_CONFIG_HOME"], "mimeapps.list"), "w") as f:
        f.write("[Default Applications]\nx-scheme-handler/http=quorvel-test-browser.desktop\n"
                "x-scheme-handler/https=quorvel-test-browser.desktop\n")


class DevServer:
    """quorvel-devserver on a free port; its request log (method, target, status) in a file."""

    def __init__(self, executable, folder, args=()):
        self.log_path = os.path.join(folder, "devserver.log")
        self._log = open(self.log_path, "wb")
        self.process = subprocess.Popen([executable, "--port", "0", *args], stdout=subprocess.PIPE,
                                        stderr=self._log)
        self.url = self.process.stdout.readline().decode().strip()
        if not self.url.startswith("http://127.0.0.1:"):
            self.stop()
            raise RuntimeError("the development server did not start: " + self.log())

    def log(self):
        return "\n".join(read_lines(self.log_path))

    def requests(self, pattern):
        """The logged requests that match pattern, as re.Match objects."""
        return [m for m in map(re.compile(pattern).fullmatch, read_lines(self.log_path)) if m]

    def hold(self, request, when="before"):
        """Holds back the next request whose "METHOD target" matches the regular expression
        `request`: before it is handled, or with when="after" once its answer is made (so that
        what changes meanwhile is not in it). Returns the hold, to wait for and release."""
        return Hold(self.url, request, when)

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout=30)
        self.process.stdout.close()
        self._log.close()


class Hold:
    """One request held back by the development server until released."""

    def __init__(self, server_url, request, when):
        self.url = f"{server_url}/dev/holds/{post_json(server_url + '/dev/holds', {'request': request, 'when': when})['id']}"

    def caught(self):
        """Whether the request has arrived and waits."""
        return fetch_json(self.url)["caught"]

    def release(self, status=None, message=""):
        """Lets the request go on, or answers it with the refusal status and message instead."""
        post_json(self.url + "/release", {} if status is None else {"status": status, "message": message})


class PageDriving:
    """What a test does with the launcher's page through `self.session`."""

    def invoke(self, cmd, args=None):
        return self.session.execute_async(INVOKE, cmd, args or {})

    def find(self, css):
        from webdriver import WebDriverError

        # The driver reports a match that the page removes while it collects them as stale;
        # the page has moved on, so look again.
        for _ in range(10):
            try:
                found = self.session.post("/elements", {"using": "css selector", "value": css})
                return [element[ELEMENT] for element in found]
            except WebDriverError as e:
                if e.error != "stale element reference":
                    raise
        raise TimeoutError(f"the matches of {css} kept going stale")

    def click(self, element_id):
        """Clicks the element once it stays put with nothing over it. Centred first: the driver's
        own scrolling may leave it under the page's sticky tabs. A page still settling (a list
        arriving above the element) can move it after the driver took its place, and the click
        then lands on whatever is there now, such as a tab."""
        from webdriver import wait_for

        last = [None]

        def settled():
            place = self.session.execute(PLACE_ON_TOP, {ELEMENT: element_id})
            same, last[0] = place is not None and place == last[0], place
            return same
        try:
            wait_for(settled, "the element to settle", seconds=5)
        except TimeoutError:
            pass  # clicked where it is: the press that needed it looks again
        self.session.post(f"/element/{element_id}/click")

    def press_until(self, press, done, what):
        """Calls press() until done() holds, giving each press a few seconds to take effect. A
        click lands where its element was when it was sent; a page still settling (the window
        taking its size, a card moving after an answer) can move the element away from there,
        and that click then finds nothing."""
        from webdriver import wait_for

        def pressed():
            if done():
                return True
            press()
            try:
                return wait_for(done, what, seconds=3)
            except TimeoutError:
                return None
        wait_for(pressed, what, pause=0.5)

    def click_until(self, element, done, what):
        """press_until with a click on what element() finds (an element or None) as the press;
        it is looked up again for every press, since the page may have replaced it."""
        def press():
            found = element()
            if found:
                self.click(found)
        self.press_until(press, done, what)

    def first(self, css):
        """The first element matching css, or None."""
        return next(iter(self.find(css)), None)

    def press_login(self):
        """Clicks "Anmelden oder registrieren" until the page waits for the browser (or has
        already signed in)."""
        from webdriver import wait_for

        button = ".login-button.btn-primary"
        wait_for(lambda: self.find(button), "the login button")
        self.click_until(lambda: self.first(button), lambda: self.find(".login-hint") or not self.find(button),
                         "the login button to take a click")

    def type_text(self, element_id, text):
        self.session.post(f"/element/{element_id}/value", {"text": text})

    def text(self, css):
        return self.session.execute(
            "return document.querySelector(arguments[0])?.textContent.trim() ?? null;", css)

    def by_text(self, css, text, part=None):
        """The element matching css whose text (or that of its part matching `part`) is text."""
        found = self.session.execute("""
            const [css, text, part] = arguments;
            return [...document.querySelectorAll(css)].find(
              e => ((part ? e.querySelector(part) : e)?.textContent.trim() ?? null) === text) ?? null;
        """, css, text, part)
        return found[ELEMENT] if found else None

    def texts(self, css):
        return self.session.execute(
            "return [...document.querySelectorAll(arguments[0])].map(e => e.textContent.trim());", css)

    def save_screenshot(self, folder, name):
        """The window once two screenshots in a row agree (one right after a change can be stale)."""
        from webdriver import wait_for

        previous = [None]

        def settled():
            shot = self.session.screenshot_png()
            same, previous[0] = shot == previous[0], shot
            return shot if same else None
        shot = wait_for(settled, f"a settled screenshot for {name}", pause=0.3)
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, name), "wb") as f:
            f.write(shot)


def launcher_page_ready(session):
    """The launcher's own page is up and speaks to the launcher."""
    return session.title() == "Quorvel Game Launcher" and session.execute(
        "return Boolean(window.__QUORVEL_BRIDGE__?.inLauncher);")


def devserver_paths(paths, doc):
    """A configure() for scripts run as SCRIPT LAUNCHER WEBKIT_WEBDRIVER DEVSERVER ARTIFACTS_DIR,
    which fills paths with launcher, driver, devserver and artifacts."""
    def configure(launcher, driver):
        paths.update(launcher=launcher, driver=driver)
        if len(sys.argv) != 5:
            print(doc, file=sys.stderr)
            sys.exit(2)
        paths.update(devserver=os.path.abspath(sys.argv[3]), artifacts=os.path.abspath(sys.argv[4]))
    return configure


class DevServerCase(PageDriving, unittest.TestCase):
    """Each test against a fresh development server, with the launcher pointed at it and the
    test browser as the desktop's; PATHS as devserver_paths fills it."""

    PATHS = {}
    PREFIX = "quorvel-e2e-"

    def setUp(self):
        import shutil
        import tempfile

        folder = tempfile.mkdtemp(prefix=self.PREFIX)
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        self.browser_log = os.path.join(folder, "browser.log")
        self.server = DevServer(self.PATHS["devserver"], folder)
        self.addCleanup(self.server.stop)
        self.launcher = LauncherUnderDriver(
            self.PATHS["launcher"], self.PATHS["driver"], launcher_page_ready, prefix=self.PREFIX,
            api_base_url=self.server.url, prepare=lambda env: install_test_browser(env, self.browser_log))
        self.addCleanup(self.launcher.stop)
        self.session = self.launcher.session

    def dump_logs(self):
        sys.stderr.write("--- launcher and driver:\n" + self.launcher.driver.log() + "\n")
        sys.stderr.write("--- development server:\n" + self.server.log() + "\n")
        sys.stderr.write("--- test browser:\n" + "\n".join(read_lines(self.browser_log)) + "\n")
