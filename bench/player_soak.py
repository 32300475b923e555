"""A long session of ordinary player steps in the real launcher against the development server,
driven through WebKitWebDriver one step at a time, to show whether the launcher lives through it.

Usage: player_soak.py LAUNCHER DEVSERVER [--minutes 30] [--seed 1] [--report-every 5]
                      [--driver WebKitWebDriver]
Run it under Xvfb with a private session bus, as the tests run:
  xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session --config-file=BUS_CONF -- \
      python3 bench/player_soak.py build/quorvel-launcher build/quorvel-devserver
(BUS_CONF: the session bus configuration written by scripts/test.) Not part of the tests.

It signs in through the login button (the development server needs no password; the test
browser is the desktop's default handler), then repeats steps chosen pseudo-randomly with a
fixed seed: open a game, switch its tabs, open a news post and go back, open a forum thread and
go back, open a feedback conversation and go back, open and close the notification bell,
install a game if it is not yet installed and start it (the sample game runs until the script
takes its report file away), and go back to the library.

What it measures, printed every few minutes and at the end:
- steps done per kind; missed attempts (an element not found or a click without its effect
  while the launcher is alive), each retried once, and steps skipped after the retry missed too;
- page calls: every call of the page's script message handler, counted in the page by a wrapper
  around the handler's prototype method postMessage, installed once per page load as soon as
  the page is ready (calls made before that in each load, the page's first moments, and those
  between the last count and a reload are not counted: the figure is a lower bound); beside it
  the requests the development server answered;
- crashes: the launcher's process gone, or the driver failing to reach its page for a minute,
  told apart from a missed click by checking both after every failed step; each is reported
  with the tail of the driver's log, and the script starts a fresh launcher (signed out,
  nothing installed) and goes on; a start or sign-in that fails is counted as a failed start;
- memory of each process of the launcher (the UI process and WebKit's web and network
  processes): RSS, PSS and anonymous memory from /proc/PID/smaps_rollup, at the start (just
  after the first sign-in) and at the end.
Exits 0 when no crash happened, 1 otherwise.
"""
import argparse
import collections
import os
import random
import re
import shutil
import signal
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
import launcher_suite  # noqa: E402
from launcher_suite import DevServer, LauncherUnderDriver, PageDriving, install_test_browser  # noqa: E402
from startup_memory_bench import descendants, memory_kib, process_kind  # noqa: E402
from webdriver import wait_for  # noqa: E402

KINDS = ("open_game", "switch_tab", "news_post", "forum_thread", "feedback", "bell", "play", "library")
GAMES = ("Sternenfall", "Moorland")
PUBLIC_GAME = "Sternenfall"  # the one with news, roadmap and forum
# What each tab shows once its content has loaded.
TAB_CONTENT = {
    "Übersicht": ".polls .poll-card",
    "Neuigkeiten": ".news-entry",
    "Roadmap": ".roadmap-sections section",
    "Forum": ".forum-panel .category-card",
    "Feedback": ".feedback-panel .entry",
}
# The game's button while it is not installed or not up to date.
INSTALL_LABELS = ("Installieren", "Update")
# A request in the development server's log.
ANSWERED = r"[A-Z]+ \S+ -> \d+"
LOG_TAIL_LINES = 30
MAX_FAILED_STARTS = 5

# Wraps the script message handler's postMessage once per page load: the bridge looks the
# handler up for every call, so every call of the page goes through the wrapper.
COUNT_CALLS = """
const handler = window.webkit?.messageHandlers?.quorvel;
if (!handler) return false;
if (window.__soakCalls) return true;
const counter = window.__soakCalls = {count: 0};
const proto = Object.getPrototypeOf(handler);
const post = proto.postMessage;
proto.postMessage = function (...args) {
  counter.count += 1;
  return post.apply(this, args);
};
return true;
"""
READ_CALLS = "return window.__soakCalls?.count ?? null;"


class Missed(Exception):
    """A step found the page in a state it cannot go on from."""


class GaveUp(Exception):
    """The launcher could not be started and signed in, again and again."""


# --- processes and memory

def running(pid):
    """True while pid names a process that has not ended (a zombie has)."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except (OSError, IndexError):
        return False


def launcher_memory(pid):
    """[(kind, pid, memory in KiB)] of the launcher's UI process and WebKit's processes under it,
    from their smaps_rollup."""
    found = []
    for each in descendants(pid):
        kind = process_kind(each, pid)
        kind = "ui" if kind == "main" else kind
        memory = memory_kib(each)
        if kind in ("ui", "web", "network") and memory["rss"]:  # none: it ended meanwhile
            found.append((kind, each, memory))
    return sorted(found, key=lambda entry: ("ui", "web", "network").index(entry[0]))


def memory_lines(sample):
    mib = lambda kib: f"{kib / 1024:7.1f}"  # noqa: E731
    lines = [f"    {kind:<8} pid {pid:>7}: RSS {mib(m['rss'])} MiB, PSS {mib(m['pss'])} MiB, "
             f"anonymous {mib(m['anon'])} MiB" for kind, pid, m in sample]
    total = {key: sum(m[key] for _, _, m in sample) for key in ("rss", "pss", "anon")}
    lines.append(f"    {'all':<8} {'':>11}: RSS {mib(total['rss'])} MiB, PSS {mib(total['pss'])} MiB, "
                 f"anonymous {mib(total['anon'])} MiB")
    return lines


# --- one launcher's life: started, signed in, driven

class Player(PageDriving):
    """One launcher under the driver with a player signed in, and the steps a player takes."""

    def __init__(self, args, server, rng):
        self.rng = rng
        self.server = server
        self.report = None
        self.browser_log = None

        def prepare(env):
            home = os.path.dirname(env["XDG_CONFIG_HOME"])
            self.browser_log = os.path.join(home, "browser.log")
            install_test_browser(env, self.browser_log)
            # The sample game writes this file once started and plays until it is gone.
            self.report = env["QUORVEL_SAMPLE_REPORT"] = os.path.join(home, "game-report")

        self.launcher = LauncherUnderDriver(args.launcher, args.driver, launcher_suite.launcher_page_ready,
                                            prefix="quorvel-soak-", api_base_url=server.url, prepare=prepare)
        self.session = self.launcher.session
        self.pid = launcher_suite.launched_by(self.launcher.driver, args.launcher)
        if self.pid is None:
            self.stop()
            raise RuntimeError("the launcher's process was not found under the driver")
        self.calls_seen = 0  # in this page load
        self.calls_before = 0  # in earlier page loads of this launcher
        self.page_loads = 0

    # --- what the soak reads

    def count_calls(self):
        """Page calls of this launcher so far; installs the counter in a new page load."""
        seen = self.session.execute(READ_CALLS)
        if seen is None:
            self.calls_before += self.calls_seen
            self.calls_seen = 0
            if self.session.execute(COUNT_CALLS):
                self.page_loads += 1
        else:
            self.calls_seen = seen
        return self.calls()

    def calls(self):
        return self.calls_before + self.calls_seen

    def dead(self):
        """Why the launcher counts as dead (its process gone, the driver not reaching its page
        for a minute), or None while it lives."""
        reason = None
        deadline = time.monotonic() + 60
        while True:
            if not running(self.pid):
                return "the launcher's process ended"
            if self.launcher.driver.process.poll() is not None:
                return "WebKitWebDriver ended"
            try:
                if launcher_suite.launcher_page_ready(self.session):
                    return None
                reason = "the launcher's page is not ready"
            except Exception as e:  # whatever the driver answers, it failed to reach the page
                reason = f"the driver fails: {e}"
            if time.monotonic() > deadline:
                return reason
            time.sleep(5)

    def log_tail(self):
        try:
            return launcher_suite.read_lines(self.launcher.driver.log_path)[-LOG_TAIL_LINES:]
        except OSError:
            return []

    def stop(self):
        try:
            self.end_game()
            self.launcher.stop()
        except Exception:  # a dead launcher's session cannot be deleted; the driver still stops
            self.launcher.driver.stop()
            shutil.rmtree(self.launcher.home, ignore_errors=True)

    # --- helpers

    def press(self, css, done, what, text=None, part=None):
        """Clicks the element matching css (and having that text, if given) until done()."""
        if text is None:
            self.click_until(lambda: self.first(css), done, what)
        else:
            self.click_until(lambda: self.by_text(css, text, part), done, what)

    def shown_game(self):
        return self.text(".hero-name")

    def show_game(self, name):
        if self.shown_game() != name:
            self.press(".game-row", lambda: self.shown_game() == name, f"the page of {name}", name, ".game-row-name")

    def active_tab(self):
        return self.text(".tab.active span")

    def show_tab(self, label):
        """The public game's tab with that label, showing its list (not a post, a thread or a
        conversation opened in it earlier)."""
        self.show_game(PUBLIC_GAME)
        if self.active_tab() != label:
            self.press(".tab", lambda: self.active_tab() == label, f"the tab {label}", label, "span")
        if label == "Neuigkeiten" and self.find(".news-back"):
            self.press(".news-back", lambda: self.find(".news-entry"), "the news list")
        if label == "Forum" and self.find(".forum-panel .breadcrumb"):
            self.press(".forum-panel .breadcrumb button", lambda: self.find(".forum-overview .category-card"),
                       "the forum's overview", "Forum")
        if label == "Feedback" and self.find(".conversation"):
            self.press(".conversation .breadcrumb button", lambda: self.find(".feedback-panel .entry"),
                       "the feedback list", "Feedback")
        wait_for(lambda: self.find(TAB_CONTENT[label]), f"the content of the tab {label}")

    def pick(self, css, what):
        """The text of one element matching css, chosen at random."""
        texts = [t for t in self.texts(css) if t]
        if not texts:
            raise Missed(f"no {what}")
        return self.rng.choice(texts)

    def game_processes(self):
        """Pids of the sample game's processes under this launcher."""
        found = []
        for pid, _ in launcher_suite.child_processes(self.pid):
            try:
                with open(f"/proc/{pid}/cmdline", "rb") as f:
                    if re.search(rb"/bin/\w+\.sh\0", f.read()):
                        found.append(pid)
            except OSError:
                pass
        return found

    def end_game(self):
        """Ends a game left running by a step that missed: the player quits it."""
        if self.report and os.path.exists(self.report):
            os.remove(self.report)
        if self.pid and running(self.pid):
            wait_for(lambda: not self.game_processes(), "the game to end", seconds=90)

    # --- the steps: each returns when done, raises when it found no way on

    def step_open_game(self):
        name = self.rng.choice([g for g in GAMES if g != self.shown_game()])
        if self.find(".game-card"):  # the library's own view: its card
            self.press(".game-card", lambda: self.shown_game() == name, f"the page of {name}", name, ".game-card-name")
        else:
            self.show_game(name)
        wait_for(lambda: self.find(".btn-action"), "the game's action button")

    def step_switch_tab(self):
        current = self.active_tab() if self.shown_game() == PUBLIC_GAME else None
        self.show_tab(self.rng.choice([t for t in TAB_CONTENT if t != current]))

    def step_news_post(self):
        self.show_tab("Neuigkeiten")
        title = self.pick(".news-entry button.entry-title", "news post")
        self.press(".news-entry button.entry-title", lambda: self.find(".post-title"), f"the post {title}", title)
        self.press(".news-back", lambda: self.find(".news-entry") and not self.find(".post"), "the news list")

    def step_forum_thread(self):
        self.show_tab("Forum")
        if self.rng.random() < 0.5:
            rows = ".forum-latest-list .thread-row"
        else:
            category = self.pick(".forum-panel .category-name", "forum category")
            self.press(".category-card", lambda: self.find(".forum-category .thread-row"),
                       f"the category {category}", category, ".category-name")
            rows = ".forum-category .thread-row"
        title = self.pick(f"{rows} .thread-title", "forum thread")
        self.press(rows, lambda: self.find(".thread-view .thread-title"), f"the thread {title}", title, ".thread-title")
        self.press(".thread-view .breadcrumb button", lambda: self.find(".forum-overview .category-card"),
                   "the forum's overview", "Forum")

    def step_feedback(self):
        self.show_tab("Feedback")
        summary = self.pick(".feedback-panel .entry .entry-summary", "feedback conversation")
        self.press(".feedback-panel .entry", lambda: self.find(".conversation .messages"),
                   "the feedback conversation", summary, ".entry-summary")
        self.press(".conversation .breadcrumb button", lambda: self.find(".feedback-panel .entry"),
                   "the feedback list", "Feedback")

    def step_bell(self):
        self.press(".bell-button", lambda: self.find(".bell-panel"), "the notifications")
        wait_for(lambda: self.find(".bell-list") or (self.text(".bell-note") or "Lädt …") != "Lädt …",
                 "the notifications' list")
        self.press(".bell-button", lambda: not self.find(".bell-panel"), "the notifications to close")

    def step_play(self, installs):
        """Installs the game when it is not installed yet (installs[0] counts it), starts it and
        quits it once it runs."""
        self.end_game()
        self.show_game(self.rng.choice(GAMES))
        label = wait_for(lambda: self.text(".btn-action"), "the game's action button")
        if label.startswith(INSTALL_LABELS):
            self.press(".btn-action", lambda: not (self.text(".btn-action") or "").startswith(INSTALL_LABELS),
                       "the install to begin")
            wait_for(lambda: self.text(".btn-action") == "Spielen", "the install to finish", seconds=600)
            installs[0] += 1
        elif label != "Spielen":
            raise Missed(f"the game's button says {label!r}")
        stops = lambda: len(self.server.requests(r"POST /api/playtime/stop/\d+ -> \d+"))  # noqa: E731
        before = stops()
        self.press(".btn-action", lambda: os.path.exists(self.report), "the game to start")
        self.end_game()
        wait_for(lambda: stops() > before, "the play session to close", seconds=120)

    def step_library(self):
        self.press(".nav-item", lambda: len(self.find(".game-card")) == len(GAMES), "the library", "Bibliothek")

    def back_to_library(self):
        """After a missed step: the library's view, as a player starting over would go."""
        try:
            self.end_game()
            self.step_library()
        except Exception:
            pass  # the next step tells whether the launcher still lives


# --- the soak

class Soak:
    def __init__(self, args):
        self.args = args
        self.rng = random.Random(args.seed)
        self.folder = tempfile.mkdtemp(prefix="quorvel-soak-")
        self.server = DevServer(args.devserver, self.folder)
        self.done = collections.Counter()
        self.missed = collections.Counter()
        self.skipped = collections.Counter()
        self.crashes = []
        self.failed_starts = 0
        self.installs = [0]
        self.calls_of_past_launchers = 0
        self.page_loads_of_past_launchers = 0
        self.launchers = 0
        self.player = None
        self.memory_start = None
        self.started = time.monotonic()

    def elapsed(self):
        return time.monotonic() - self.started

    def calls(self):
        return self.calls_of_past_launchers + (self.player.calls() if self.player else 0)

    def page_loads(self):
        return self.page_loads_of_past_launchers + (self.player.page_loads if self.player else 0)

    def start_player(self):
        """A fresh launcher with the player signed in; a failure to get there is counted (and
        as a crash when the launcher died on the way)."""
        failures = 0
        while True:
            player = None
            try:
                player = Player(self.args, self.server, self.rng)
                player.count_calls()
                player.press_login()
                wait_for(lambda: len(player.find(".game-row")) == len(GAMES), "the player's games", seconds=120)
                player.count_calls()
                self.player = player
                self.launchers += 1
                return
            except Exception as e:
                failures += 1
                self.failed_starts += 1
                reason = player.dead() if player else None
                if reason:
                    self.note_crash(player, "sign-in", reason)
                else:
                    print(f"[{self.clock()}] the launcher did not start or sign in: {e}", flush=True)
                if player:
                    self.retire(player)
                if failures >= MAX_FAILED_STARTS:
                    raise GaveUp(f"{failures} starts in a row failed") from e

    def retire(self, player):
        self.calls_of_past_launchers += player.calls()
        self.page_loads_of_past_launchers += player.page_loads
        try:
            player.stop()
        except Exception as e:
            print(f"[{self.clock()}] stopping the launcher failed: {e}", flush=True)
        if player is self.player:
            self.player = None

    def clock(self):
        return f"{self.elapsed() / 60:6.2f} min"

    def note_crash(self, player, kind, reason):
        tail = player.log_tail()
        self.crashes.append({"at": self.elapsed(), "step": kind, "reason": reason, "last": tail[-1:] or [""]})
        print(f"[{self.clock()}] CRASH {len(self.crashes)} during {kind}: {reason}; the driver's log ends:", flush=True)
        for line in tail:
            print("    | " + line, flush=True)

    def run_step(self, kind):
        """One step with one retry; a failure is a miss while the launcher lives, else a crash
        (and a fresh launcher takes over)."""
        for attempt in (1, 2):
            try:
                if kind == "play":
                    self.player.step_play(self.installs)
                else:
                    getattr(self.player, "step_" + kind)()
            except Exception as e:
                if self.crashed(kind):
                    return
                self.missed[kind] += 1
                print(f"[{self.clock()}] missed {kind} (attempt {attempt}): {e}", flush=True)
                self.player.back_to_library()
                continue
            self.done[kind] += 1
            try:
                self.player.count_calls()
            except Exception:
                self.crashed(kind)
            return
        self.skipped[kind] += 1

    def crashed(self, kind):
        """After a failure: when the launcher is dead, counts the crash, starts a fresh launcher
        and answers True."""
        reason = self.player.dead()
        if not reason:
            return False
        self.note_crash(self.player, kind, reason)
        self.retire(self.player)
        self.start_player()
        return True

    def figures(self, title, memory_now=True):
        steps = sum(self.done.values())
        load = os.getloadavg()
        lines = [f"--- {title}: {self.elapsed() / 60:.1f} min, load {load[0]:.1f} {load[1]:.1f} {load[2]:.1f}",
                 f"  steps done {steps}, missed attempts {sum(self.missed.values())}, "
                 f"skipped steps {sum(self.skipped.values())}",
                 "  per kind (done/missed/skipped): " + ", ".join(
                     f"{k} {self.done[k]}/{self.missed[k]}/{self.skipped[k]}" for k in KINDS),
                 f"  page calls counted {self.calls()} over {self.page_loads()} page loads; requests the "
                 f"server answered {len(self.server.requests(ANSWERED))}; games installed {self.installs[0]}",
                 f"  crashes {len(self.crashes)}, failed starts {self.failed_starts}, "
                 f"launchers started {self.launchers}"]
        for i, crash in enumerate(self.crashes, 1):
            lines.append(f"    crash {i} at {crash['at'] / 60:.2f} min during {crash['step']}: {crash['reason']}; "
                         f"last log line: {crash['last'][0]}")
        if self.player and memory_now:
            lines.append(f"  memory now (launcher {self.launchers}):")
            lines += memory_lines(launcher_memory(self.player.pid))
        return lines

    def run(self):
        deadline = self.args.minutes * 60
        self.start_player()
        self.memory_start = launcher_memory(self.player.pid)
        print(f"[{self.clock()}] signed in; memory at the start:", flush=True)
        print("\n".join(memory_lines(self.memory_start)), flush=True)
        next_report = self.args.report_every * 60
        gave_up = False
        try:
            while self.elapsed() < deadline:
                self.run_step(self.rng.choice(KINDS))
                if self.elapsed() >= next_report:
                    print("\n".join(self.figures("so far")), flush=True)
                    next_report += self.args.report_every * 60
        except GaveUp as e:
            print(f"[{self.clock()}] gave up: {e}", flush=True)
            gave_up = True
        memory_end = launcher_memory(self.player.pid) if self.player else []
        print("\n".join(self.figures("at the end", memory_now=False)), flush=True)
        print("  memory at the start (launcher 1, after signing in):\n" + "\n".join(memory_lines(self.memory_start)))
        print(f"  memory at the end (launcher {self.launchers}):\n" + "\n".join(memory_lines(memory_end)), flush=True)
        return 1 if self.crashes or gave_up else 0

    def close(self):
        if self.player:
            self.retire(self.player)
        self.server.stop()
        shutil.rmtree(self.folder, ignore_errors=True)


def parse_args():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("launcher", type=os.path.abspath)
    parser.add_argument("devserver", type=os.path.abspath)
    parser.add_argument("--minutes", type=float, default=30)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--report-every", type=float, default=5, help="minutes between interim figures")
    parser.add_argument("--driver", default="WebKitWebDriver")
    return parser.parse_args()


def main():
    args = parse_args()
    if not os.environ.get("DISPLAY"):
        print("no display: run it under xvfb-run", file=sys.stderr)
        return 2
    # A stop from outside ends the run through the cleanup, so nothing it started outlives it.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    print(f"soak of {args.launcher} for {args.minutes:g} min, seed {args.seed}", flush=True)
    soak = Soak(args)
    try:
        return soak.run()
    finally:
        soak.close()


if __name__ == "__main__":
    sys.exit(main())
