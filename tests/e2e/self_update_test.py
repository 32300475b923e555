"""The self-update in the real launcher under Xvfb: a launcher run as an AppImage removes what
an update killed midway left, finds a newer build on the development server's feed, signed
for that version and package, refuses a tampered package, then replaces the image with the
verified bytes and restarts from it.

Usage: self_update_test.py LAUNCHER WEBKIT_WEBDRIVER DEVSERVER KEY_DIR PACKAGE_KIND_TOOL ARTIFACTS_DIR
KEY_DIR holds the development build's update key pair (minisign.key signs what it trusts).
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import launcher_suite  # noqa: E402
from webdriver import wait_for  # noqa: E402

LAUNCHER = None
DRIVER = "WebKitWebDriver"
DEVSERVER = KEY_DIR = PACKAGE_KIND = ARTIFACTS = None
NEW_VERSION = "0.13.0"
PACKAGE = f"Quorvel-{NEW_VERSION}.AppImage"
PLATFORM_KEY = f"linux-{os.uname().machine}-appimage"

# Records every text the dialog's primary button and error line show, in order.
WATCH = """
const seen = window.__updateSeen = {labels: [], errors: []};
const note = (list, value) => { if (value !== null && list[list.length - 1] !== value) list.push(value); };
const look = () => {
  note(seen.labels, document.querySelector('.update-primary')?.textContent.trim() ?? null);
  note(seen.errors, document.querySelector('.update-error')?.textContent.trim() ?? null);
};
new MutationObserver(look).observe(document.body,
    {subtree: true, childList: true, attributes: true, characterData: true});
look();
"""


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def processes_running(path):
    """Ids of the live processes whose executable is the file now at `path`."""
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            if os.readlink(f"/proc/{pid}/exe") != path:
                continue
            with open(f"/proc/{pid}/stat") as f:
                if f.read().rsplit(")", 1)[1].split()[0] != "Z":
                    found.append(int(pid))
        except OSError:
            pass
    return found


def alive(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


class SelfUpdateTest(launcher_suite.PageDriving, unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="quorvel-update-e2e-")
        os.chmod(self.folder, 0o700)
        self.image = os.path.join(self.folder, "app", "Quorvel.AppImage")
        os.makedirs(os.path.dirname(self.image))
        shutil.copy(LAUNCHER, self.image)
        subprocess.run([sys.executable, PACKAGE_KIND, self.image, "appimage"], check=True)
        os.chmod(self.image, 0o755)
        self.old_bytes = read_bytes(self.image)

        # What a launcher killed in its update leaves: the download folder of an earlier build
        # and the copy that waited beside the image for its rename. Beside them, what is not ours.
        self.tmp = os.path.join(self.folder, "tmp")
        os.makedirs(self.tmp, mode=0o700)
        self.leftovers = [os.path.join(self.tmp, "quorvel-update-K1lled"),
                          os.path.join(os.path.dirname(self.image), ".Quorvel.AppImage.update-K1lled")]
        # A player's own folder that only has a name like the updater's keeps its file.
        self.not_ours = [os.path.join(self.tmp, "quorvel-updates"), os.path.join(self.folder, ".Quorvel.AppImage.update-K1lled"),
                         os.path.join(self.tmp, "quorvel-update-backup", "notes.txt")]
        # As the updater made it: mkdtemp's owner-only folder holding the package file.
        os.makedirs(self.leftovers[0], mode=0o700)
        for path in (os.path.join(self.leftovers[0], "update.AppImage"), self.leftovers[1]):
            with open(path, "wb") as f:
                f.write(self.old_bytes[: 1 << 20])
        os.makedirs(self.not_ours[0])
        with open(self.not_ours[1], "wb") as f:
            f.write(b"another image's copy")
        os.makedirs(os.path.dirname(self.not_ours[2]))
        with open(self.not_ours[2], "w") as f:
            f.write("the player's notes")

        # The "newer build": the same program with bytes of its own, signed by the build's key
        # for this version and this package, as a release is signed.
        self.updates = os.path.join(self.folder, "updates")
        os.makedirs(self.updates)
        self.package = os.path.join(self.updates, PACKAGE)
        self.new_bytes = self.old_bytes + b"\n# release " + NEW_VERSION.encode() + b"\n"
        with open(self.package, "wb") as f:
            f.write(self.new_bytes)
        subprocess.run(["minisign", "-S", "-q", "-s", os.path.join(KEY_DIR, "minisign.key"), "-m", self.package,
                        "-x", self.package + ".minisig", "-t", f"version:{NEW_VERSION} platform:{PLATFORM_KEY}"],
                       check=True, stdin=subprocess.DEVNULL)
        with open(self.package + ".minisig", encoding="utf-8") as f:
            signature = f.read()
        feed = {"version": NEW_VERSION, "notes": "Schneller starten und **sicher** aktualisieren.",
                "pub_date": "2026-12-24T10:00:00Z",
                "platforms": {PLATFORM_KEY: {"url": "${BASE_URL}/downloads/" + PACKAGE, "signature": signature}}}
        with open(os.path.join(self.updates, "latest.json"), "w", encoding="utf-8") as f:
            json.dump(feed, f)
        self.server = launcher_suite.DevServer(DEVSERVER, self.folder, ["--updates", self.updates])

        self.restarted = []

        def prepare(env):
            env["APPIMAGE"] = self.image
            env["TMPDIR"] = self.tmp
            env["QUORVEL_UPDATE_FEED"] = self.server.url + "/downloads/latest.json"
        self.launcher = launcher_suite.LauncherUnderDriver(
            self.image, DRIVER, lambda s: s.execute("return !!document.querySelector('.update-dialog')"),
            "quorvel-update-home-", prepare=prepare)
        self.session = self.launcher.session

    def tearDown(self):
        # Whatever runs from this test's image was started by this test (a restart included).
        for pid in set(self.restarted) | set(processes_running(self.image)):
            if alive(pid):
                os.kill(pid, 15)
        try:
            self.launcher.stop()
        except Exception:  # the first launcher may be gone already: it restarted
            pass
        self.server.stop()
        shutil.rmtree(self.folder, ignore_errors=True)

    def press_update(self):
        self.session.execute("document.querySelector('.update-primary').click();")

    def update_leftovers(self):
        return [name for name in os.listdir(self.tmp)
                if name.startswith("quorvel-update-") and name != "quorvel-update-backup"] + \
            [name for name in os.listdir(os.path.dirname(self.image)) if name != "Quorvel.AppImage"]

    def test_a_tampered_package_is_refused_then_the_signed_one_replaces_the_image_and_restarts(self):
        # The start removed what the killed update left, and nothing else.
        self.assertEqual(self.update_leftovers(), [])
        self.assertTrue(all(os.path.exists(path) for path in self.not_ours))

        self.assertEqual(self.text(".update-title"), f"Update auf Version {NEW_VERSION} verfügbar")
        self.assertEqual(self.text(".update-installed"), "Installiert: Version 0.12.0")
        self.assertEqual(self.text(".update-primary"), "Jetzt aktualisieren")
        self.assertIsNone(self.text(".update-hint"))
        self.save_screenshot(ARTIFACTS, "update-prompt.png")

        # One changed byte after signing: downloaded, shown in progress, refused, nothing replaced.
        tampered = bytearray(self.new_bytes)
        tampered[len(tampered) // 2] ^= 0x01
        with open(self.package, "wb") as f:
            f.write(tampered)
        self.session.execute(WATCH)
        self.press_update()
        wait_for(lambda: self.session.execute("return window.__updateSeen.errors.length > 0"), "the refusal")
        seen = self.session.execute("return window.__updateSeen")
        self.assertEqual(seen["errors"], ["Update fehlgeschlagen: Signatur ungültig: das Paket passt nicht zur Signatur"])
        self.assertTrue(any(label.startswith("Lädt herunter … ") and label.endswith(" %") for label in seen["labels"]),
                        seen["labels"])
        self.assertEqual(seen["labels"][-2:], ["Wird installiert …", "Jetzt aktualisieren"], seen["labels"])
        self.assertEqual(read_bytes(self.image), self.old_bytes)
        self.assertEqual(os.listdir(os.path.dirname(self.image)), ["Quorvel.AppImage"])

        # The signed package: the image becomes those bytes and the launcher starts from it.
        [old_pid] = processes_running(self.image)
        with open(self.package, "wb") as f:
            f.write(self.new_bytes)
        self.press_update()
        wait_for(lambda: [p for p in processes_running(self.image) if p != old_pid], "the restarted launcher")
        self.restarted = [p for p in processes_running(self.image) if p != old_pid]
        self.assertEqual(read_bytes(self.image), self.new_bytes)
        self.assertTrue(os.stat(self.image).st_mode & 0o100)
        wait_for(lambda: not alive(old_pid), "the old launcher to end")

        # The new process holds the single-instance name: another start hands over to it and ends.
        env = dict(self.launcher.env)
        env.pop("WEBKIT_INSPECTOR_SERVER", None)
        second = subprocess.run([self.image], env=env, capture_output=True, timeout=60)
        self.assertEqual(second.returncode, 0, second.stderr.decode(errors="replace"))
        self.assertTrue(all(alive(p) for p in self.restarted))
        # And it answers its page: the window is shown again.
        wait_for(lambda: subprocess.run(["xwininfo", "-name", "Quorvel Game Launcher"],
                                        capture_output=True).returncode == 0, "the new launcher's window")
        # The update kept its package in memory and renamed its copy into place: nothing is left.
        self.assertEqual(self.update_leftovers(), [])


def configure(launcher, driver):
    global LAUNCHER, DRIVER, DEVSERVER, KEY_DIR, PACKAGE_KIND, ARTIFACTS
    LAUNCHER, DRIVER = launcher, driver
    if len(sys.argv) != 7:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    DEVSERVER, KEY_DIR, PACKAGE_KIND, ARTIFACTS = (os.path.abspath(a) for a in sys.argv[3:7])


if __name__ == "__main__":
    sys.exit(launcher_suite.main(__doc__, configure))
