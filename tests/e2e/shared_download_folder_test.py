"""Two launchers with their own configuration folders on one download folder: the default one
under the data folder they share. The first runs under WebKitWebDriver against the
development server and installs a version through its page; the second is the same launcher
started as a plain process without a display, so it runs its start-up (its configuration, the
tidying of interrupted installs in the download folder) and ends with code 101. The second
starts while the server holds back the first's last file, and again while the first stands
between the two renames of its swap (gdb holds it there). Each time the download folder is
left exactly as it was, and the first's install ends whole and recorded.

Usage: shared_download_folder_test.py LAUNCHER WEBKIT_WEBDRIVER DEVSERVER ARTIFACTS_DIR
Needs a display (scripts/test provides Xvfb and a private session bus) and gdb.
"""
import hashlib
import json
import os
import platform
import re
import shutil
import stat
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import launcher_suite  # noqa: E402
from webdriver import wait_for  # noqa: E402

PATHS = {}
GAME, GAME_ID = "Sternenfall", 1
# The version a fresh library offers for the game.
VERSION_SLUG, VERSION_NAME = "sternenfall-1.1.0", "1.1.0"
NO_DISPLAY = 101
# The registers that hold a call's first two arguments.
ARGUMENT_REGISTERS = {"x86_64": ("$rdi", "$rsi"), "aarch64": ("$x0", "$x1")}


def sha256_file(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def tree(folder):
    """Everything under folder by relative path: each folder and file with its inode (so that
    one removed and made again differs), each file with its digest too."""
    found = {}
    for parent, folders, files in os.walk(folder):
        for name in folders + files:
            path = os.path.join(parent, name)
            info = os.lstat(path)
            entry = (stat.S_IFMT(info.st_mode), info.st_ino)
            if stat.S_ISREG(info.st_mode):
                entry += (sha256_file(path),)
            found[os.path.relpath(path, folder)] = entry
    return found


def changes(before, after):
    """What differs between two trees: the paths gone, the paths new, the paths changed."""
    return {"gone": sorted(before.keys() - after.keys()), "new": sorted(after.keys() - before.keys()),
            "changed": sorted(p for p in before.keys() & after.keys() if before[p] != after[p])}


def digests(entries):
    """Manifest entries as files_in() answers for a folder that holds just them."""
    return {e["fileName"]: e["hash"] for e in entries}


def files_in(folder):
    """The regular files under folder by relative path, each with its digest."""
    return {path: entry[2] for path, entry in tree(folder).items() if len(entry) == 3}


class SwapHold:
    """gdb attached to a process, stopping it at its rename of `source` to `target` until
    released. An install's swap first moves the version folder to its backup, then the staging
    folder into the version's place: stopped at the second, the version folder is missing."""

    def __init__(self, pid, folder, source, target):
        first, second = ARGUMENT_REGISTERS[platform.machine()]
        self.attached = os.path.join(folder, "gdb-attached")
        self.stopped = os.path.join(folder, "gdb-stopped")
        self.go = os.path.join(folder, "gdb-go")
        os.mkfifo(self.go)
        self.log_path = os.path.join(folder, "gdb.log")
        commands = [
            "set pagination off",
            "set confirm off",
            # The launcher's own signals are none of the hold's business.
            "handle all nostop noprint pass",
            # At the function's first instruction the arguments are still in their registers.
            f'break *rename if $_streq((char *){first}, "{source}") && $_streq((char *){second}, "{target}")',
            f"shell touch {self.attached}",
            "continue",
            # Reading the FIFO waits until the test writes to it.
            f"shell touch {self.stopped} && cat {self.go} >/dev/null",
            "delete",
            "detach",
        ]
        with open(self.log_path, "wb") as log:
            self.process = subprocess.Popen(
                ["gdb", "-nx", "-q", "-batch", "-iex", "set debuginfod enabled off", "-p", str(pid),
                 *(arg for command in commands for arg in ("-ex", command))],
                stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT)
        wait_for(lambda: self._reached(self.attached), "gdb to attach", seconds=120)
        # gdb goes on after a failed attach (ptrace refused): only the kernel can tell.
        with open(f"/proc/{pid}/status") as f:
            tracer = int(re.search(r"^TracerPid:\s*(\d+)", f.read(), re.M).group(1))
        if tracer != self.process.pid:
            self.stop()
            raise RuntimeError("gdb could not attach to the launcher: " + self.log())

    def log(self):
        return "\n".join(launcher_suite.read_lines(self.log_path))

    def _reached(self, mark):
        if os.path.exists(mark):
            return True
        if self.process.poll() is not None:
            raise RuntimeError("gdb ended before the hold: " + self.log())
        return False

    def caught(self):
        """Whether the process stands at the rename."""
        return self._reached(self.stopped)

    def release(self):
        with open(self.go, "w") as go:
            go.write("go\n")
        if self.process.wait(timeout=60) != 0:
            raise RuntimeError("gdb did not detach: " + self.log())

    def stop(self):
        if self.process.poll() is not None:
            return
        try:
            # Lets a gdb that stands at the rename detach; nobody reads the FIFO otherwise.
            fd = os.open(self.go, os.O_WRONLY | os.O_NONBLOCK)
            os.write(fd, b"go\n")
            os.close(fd)
            self.process.wait(timeout=60)
        except (OSError, subprocess.TimeoutExpired):
            self.process.kill()
            self.process.wait()


class SharedDownloadFolderTest(launcher_suite.DevServerCase):
    PATHS = PATHS
    PREFIX = "quorvel-shared-"

    def setUp(self):
        super().setUp()
        self.second_home = tempfile.mkdtemp(prefix=self.PREFIX + "second-")
        self.addCleanup(shutil.rmtree, self.second_home, ignore_errors=True)
        self.second_output = ""
        self.swap = None

    def dump_logs(self):
        super().dump_logs()
        sys.stderr.write("--- second launcher:\n" + self.second_output + "\n")
        if self.swap:
            sys.stderr.write("--- gdb:\n" + self.swap.log() + "\n")

    def open_the_game(self):
        """Signs in, opens the game's page and answers the manifest and the download folder."""
        self.press_login()
        wait_for(lambda: len(self.find(".game-row")) == 2, "the player's games")
        self.click(self.by_text(".game-row", GAME, ".game-row-name"))
        wait_for(lambda: self.text(".hero-name") == GAME, "the game's page")
        wait_for(lambda: (self.text(".btn-action") or "").startswith("Installieren ("), "the install button")
        manifest = launcher_suite.fetch_json(f"{self.server.url}/api/manifest?version={VERSION_SLUG}")
        return manifest, self.invoke("api_get_download_dir")["value"]

    def start_second_launcher(self, download_dir):
        """The second launcher's start-up, with a configuration folder of its own and the
        first's data folder, and a record of its own of the version in the download folder,
        so that its tidying looks at the version's folders too."""
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        for name in ("XDG_CONFIG_HOME", "XDG_CACHE_HOME"):
            env[name] = os.path.join(self.second_home, name.lower())
        env["XDG_DATA_HOME"] = self.launcher.env["XDG_DATA_HOME"]
        env["API_BASE_URL"] = self.server.url
        env["NO_AT_BRIDGE"] = "1"
        config_path = os.path.join(env["XDG_CONFIG_HOME"], "quorvelclient", "config.json")
        os.makedirs(os.path.dirname(config_path), exist_ok=True)
        record = {"server": self.server.url, "gameId": GAME_ID, "platform": "linux-x86_64",
                  "versionSlug": VERSION_SLUG, "versionName": VERSION_NAME,
                  "path": os.path.join(download_dir, VERSION_NAME)}
        # A chosen folder in the temporary folder would not be kept, the default one is.
        with open(config_path, "w", encoding="utf-8") as f:
            json.dump({"download_dir": None, "installs": [record]}, f)
        ended = subprocess.run([self.PATHS["launcher"]], env=env, stdin=subprocess.DEVNULL,
                               capture_output=True, text=True, timeout=120)
        self.second_output = ended.stdout + ended.stderr
        self.assertEqual(ended.returncode, NO_DISPLAY, self.second_output)
        self.assertIn("the window system cannot be reached (no display)", ended.stderr)
        # It settled on the first's download folder, so that is the one its tidying saw.
        with open(config_path, encoding="utf-8") as f:
            self.assertEqual(json.load(f), {"download_dir": download_dir, "installs": [record]})

    def click_install(self):
        self.click(self.find(".btn-action")[0])

    def assert_installed_whole(self, download_dir, manifest):
        wait_for(lambda: self.text(".btn-action") == "Spielen" or self.text(".action-errors"),
                 "the install to end", seconds=120)
        self.assertIsNone(self.text(".action-errors"))
        version = os.path.join(download_dir, VERSION_NAME)
        self.assertEqual(files_in(version), digests(manifest))
        with open(os.path.join(self.launcher.env["XDG_CONFIG_HOME"], "quorvelclient", "config.json"),
                  encoding="utf-8") as f:
            installs = json.load(f)["installs"]
        self.assertEqual([(r["gameId"], r["versionSlug"], r["path"]) for r in installs],
                         [(GAME_ID, VERSION_SLUG, version)])
        # Nothing of the install is left beside it.
        self.assertEqual(os.listdir(os.path.join(download_dir, ".staging")), [])

    def assert_second_start_changes_nothing(self, download_dir, manifest, release):
        """The second launcher's start leaves the download folder as it is; once release()
        lets the first go on, its install ends whole."""
        before = tree(download_dir)
        self.start_second_launcher(download_dir)
        self.assertEqual(changes(before, tree(download_dir)), {"gone": [], "new": [], "changed": []})
        release()
        self.assert_installed_whole(download_dir, manifest)

    def test_second_start_while_the_last_file_downloads(self):
        try:
            manifest, download_dir = self.open_the_game()
            *earlier, last = manifest
            hold = self.server.hold(rf"GET /api/manifest/{re.escape(VERSION_SLUG)}/file"
                                    rf"\?path={re.escape(last['fileName'])}")
            self.click_install()
            wait_for(hold.caught, "the last file's request")
            staging = os.path.join(download_dir, ".staging", VERSION_NAME)
            wait_for(lambda: files_in(staging) == digests(earlier),
                     "the earlier files in the staging folder")
            self.assert_second_start_changes_nothing(download_dir, manifest, hold.release)
        except BaseException:
            self.dump_logs()
            raise

    def test_second_start_in_the_middle_of_the_swap(self):
        try:
            manifest, download_dir = self.open_the_game()
            # The second launcher's own copy of the version, which the first installs over.
            version = os.path.join(download_dir, VERSION_NAME)
            os.makedirs(version)
            with open(os.path.join(version, "README.txt"), "w", encoding="utf-8") as f:
                f.write("Sternenfall 1.1.0, vom zweiten Launcher\n")
            previous = files_in(version)

            pid = launcher_suite.launched_by(self.launcher.driver, self.PATHS["launcher"])
            self.assertIsNotNone(pid, "the launcher process was not found")
            staging = os.path.join(download_dir, ".staging", VERSION_NAME)
            swap = self.swap = SwapHold(pid, self.launcher.home, staging, version)
            self.addCleanup(swap.stop)
            self.click_install()
            wait_for(swap.caught, "the swap's second rename", seconds=120)
            # Between the renames: the previous version in its backup, the new one still staged.
            self.assertFalse(os.path.lexists(version))
            self.assertEqual(files_in(staging + ".old"), previous)
            self.assertEqual(files_in(staging), digests(manifest))
            self.assert_second_start_changes_nothing(download_dir, manifest, swap.release)
        except BaseException:
            self.dump_logs()
            raise


configure = launcher_suite.devserver_paths(PATHS, __doc__)


if __name__ == "__main__":
    sys.exit(launcher_suite.main(__doc__, configure))
