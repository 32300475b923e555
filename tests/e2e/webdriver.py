"""A small W3C WebDriver client over urllib, and WebKitWebDriver as a child process."""
import base64
import json
import os
import signal
import socket
import subprocess
import time
import urllib.error
import urllib.request


class WebDriverError(Exception):
    def __init__(self, status, value):
        super().__init__(f"HTTP {status}: {value.get('error')}: {value.get('message')}")
        self.error = value.get("error")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for(condition, what, seconds=60, pause=0.1):
    """Polls until condition() returns something true; the deadline only guards against hangs."""
    deadline = time.monotonic() + seconds
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise TimeoutError(f"gave up waiting for {what}")
        time.sleep(pause)


class Driver:
    """WebKitWebDriver on a free local port, in its own process group. Its output and that of
    the browser it starts go to log_path."""

    def __init__(self, executable, env, log_path):
        self.port = free_port()
        self.url = f"http://127.0.0.1:{self.port}"
        self.log_path = log_path
        with open(log_path, "wb") as log:
            self.process = subprocess.Popen(
                [executable, f"--port={self.port}", "--host=local"], env=env,
                stdout=log, stderr=subprocess.STDOUT, start_new_session=True)
        wait_for(self._ready, "WebKitWebDriver to listen")

    def log(self):
        with open(self.log_path, encoding="utf-8", errors="replace") as log:
            return log.read()

    def _ready(self):
        if self.process.poll() is not None:
            raise RuntimeError("WebKitWebDriver ended: " + self.log())
        try:
            return self.request("GET", "/status").get("ready")
        except (urllib.error.URLError, ConnectionError):
            return False

    def request(self, method, path, body=None, timeout=120):
        data = None if body is None else json.dumps(body).encode()
        req = urllib.request.Request(self.url + path, data=data, method=method,
                                     headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(req, timeout=timeout) as answer:
                return json.loads(answer.read() or b"{}").get("value")
        except urllib.error.HTTPError as e:
            value = json.loads(e.read() or b"{}").get("value", {})
            raise WebDriverError(e.code, value) from None

    def stop(self):
        if self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGTERM)
            try:
                self.process.wait(timeout=30)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, signal.SIGKILL)
                self.process.wait()


class Session:
    def __init__(self, driver, capabilities):
        self.driver = driver
        answer = driver.request("POST", "/session", {"capabilities": {"alwaysMatch": capabilities}})
        self.id = answer["sessionId"]
        self.capabilities = answer["capabilities"]

    def _path(self, tail):
        return f"/session/{self.id}{tail}"

    def get(self, tail):
        return self.driver.request("GET", self._path(tail))

    def post(self, tail, body=None):
        return self.driver.request("POST", self._path(tail), {} if body is None else body)

    def title(self):
        return self.get("/title")

    def current_url(self):
        return self.get("/url")

    def execute(self, script, *args):
        return self.post("/execute/sync", {"script": script, "args": list(args)})

    def execute_async(self, script, *args):
        return self.post("/execute/async", {"script": script, "args": list(args)})

    def screenshot_png(self):
        return base64.b64decode(self.get("/screenshot"))

    def delete(self):
        self.driver.request("DELETE", self._path(""))
