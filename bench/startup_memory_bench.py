"""Start-up, idle CPU and memory of the launcher beside a minimal GTK and WebKitGTK window, on
the signed-in library (against the development server) and on the login view.

Usage: startup_memory_bench.py LAUNCHER DEVSERVER [RUNS] [WEBKIT_WEBDRIVER]
Run it under Xvfb with a private session bus, as the tests run:
  xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session -- python3 bench/startup_memory_bench.py \
      build/quorvel-launcher build/quorvel-devserver
Needs a C compiler, the GTK and WebKitGTK development files and WebKitWebDriver (used once,
to sign in through the login button; the measured starts run without the driver).
Set WEBKIT_DISABLE_COMPOSITING_MODE=1 to measure both sides without accelerated compositing.
Both sides paint the same way: without a GPU render node the launcher has WebKit paint on the
CPU, and the reference gets the same choice (set WEBKIT_SKIA_ENABLE_CPU_RENDERING to decide it
for both).

What is measured, per start (all starts are warm: the files are in the page cache after one
warm-up start of each side; WebKit's caches start empty for the login view and hold the
previous start's for the library, as a player's would):
- times from just before the process is started (CLOCK_MONOTONIC), seen by a preloaded probe
  that notes every page message and every frame that reaches the window: the first message;
  the window's final size (the launcher's last "plugin:window|set_size"); and the first paint
  of the view (for the launcher the first frame after its last "plugin:window|center": the page
  shows its content only once the window is sized; the reference page sends "painted" from the
  frame after the one that painted its list);
- idle CPU: utime + stime of the process and all its descendants over 5 s of rest, after 8 s
  of settling (the library's images and blurs are painted in the first seconds);
- memory after that rest, per process (launcher or reference, web process, network process):
  anonymous memory and USS (private pages), and the summed PSS.
The two sides alternate after one warm-up start each; figures are medians with min-max.
"""
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
from launcher_suite import DevServer, install_test_browser  # noqa: E402
from webdriver import Driver, Session, wait_for  # noqa: E402

PROBE_DIR = os.path.join(HERE, "startup_memory")
SETTLE_SECONDS = 8
IDLE_SECONDS = 5
TICKS = os.sysconf("SC_CLK_TCK")
NO_SERVER = "http://127.0.0.1:9"
FRAME = "(frame)"  # a frame of the page reached the window
# The window sizes the page asks for under a 1280 x 1024 screen (90 % of it at most).
VIEW_SIZES = {"login": (960, 720), "library": (1152, 900)}


def painting_env():
    """The painting choice the launcher makes for its web process, for the reference too: CPU
    painting when no GPU render node can be opened, unless the environment decides."""
    if "WEBKIT_SKIA_ENABLE_CPU_RENDERING" in os.environ:
        return {}
    try:
        nodes = [os.path.join("/dev/dri", n) for n in os.listdir("/dev/dri") if n.startswith("renderD")]
    except OSError:
        nodes = []
    return {} if any(os.access(n, os.R_OK | os.W_OK) for n in nodes) else {"WEBKIT_SKIA_ENABLE_CPU_RENDERING": "1"}


def pkg_config(*packages):
    return subprocess.check_output(["pkg-config", "--cflags", "--libs", *packages], text=True).split()


def build_helpers(folder):
    probe = os.path.join(folder, "first_message_probe.so")
    window = os.path.join(folder, "minimal_window")
    subprocess.check_call(["cc", "-O2", "-shared", "-fPIC", "-o", probe,
                           os.path.join(PROBE_DIR, "first_message_probe.c"), *pkg_config("gobject-2.0"), "-ldl"])
    subprocess.check_call(["cc", "-O2", "-o", window, os.path.join(PROBE_DIR, "minimal_window.c"),
                           *pkg_config("gtk+-3.0", "webkit2gtk-4.1")])
    return probe, window


def descendants(root):
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                ppid = int(f.read().rsplit(")", 1)[1].split()[1])
        except (OSError, ValueError, IndexError):
            continue
        children.setdefault(ppid, []).append(int(entry))
    found, todo = [], [root]
    while todo:
        pid = todo.pop()
        found.append(pid)
        todo.extend(children.get(pid, []))
    return found


def cpu_seconds(pids):
    total = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            total += int(fields[11]) + int(fields[12])  # utime, stime
        except (OSError, ValueError, IndexError):
            pass
    return total / TICKS


def process_kind(pid, root):
    if pid == root:
        return "main"
    try:
        with open(f"/proc/{pid}/comm") as f:
            comm = f.read().strip()
    except OSError:
        return None
    if comm.startswith("WebKitWebProces"):
        return "web"
    if comm.startswith("WebKitNetworkPr"):
        return "network"
    return "other"


def memory_kib(pid):
    """Anonymous, USS (private clean + dirty), PSS and RSS of one process, in KiB."""
    fields = {}
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                name, _, rest = line.partition(":")
                if rest.strip().endswith("kB"):
                    fields[name] = int(rest.split()[0])
    except OSError:
        pass
    return {"anon": fields.get("Anonymous", 0),
            "uss": fields.get("Private_Clean", 0) + fields.get("Private_Dirty", 0),
            "pss": fields.get("Pss", 0),
            "rss": fields.get("Rss", 0)}


def stop_group(process):
    try:
        os.killpg(process.pid, signal.SIGTERM)
    except ProcessLookupError:
        pass
    try:
        process.wait(timeout=20)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        process.wait()


def measure(command, env, sized_after, painted_after):
    """One start: the times (ms) of the milestones, idle CPU (s) and memory per process kind (MiB).
    sized_after/painted_after(messages) answer the time (ns) of the milestone once it is seen."""
    start = time.monotonic_ns()
    process = subprocess.Popen(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                               text=True, start_new_session=True)
    reader = None
    try:
        messages = []
        deadline = time.monotonic() + 60
        painted = None
        for line in process.stdout:
            parts = line.split()
            if len(parts) == 3 and parts[0] in ("message", "frame"):
                messages.append((int(parts[1]), parts[2] if parts[0] == "message" else FRAME))
                painted = painted_after(messages)
                if painted:
                    break
            if time.monotonic() > deadline:
                break
        if not painted:
            raise RuntimeError(f"{command[0]} did not reach its view: {messages}")
        # Later messages are still read, so that the probe never blocks on a full pipe.
        reader = subprocess.Popen(["cat"], stdin=process.stdout, stdout=subprocess.DEVNULL)
        time.sleep(SETTLE_SECONDS)
        pids = descendants(process.pid)
        before = cpu_seconds(pids)
        time.sleep(IDLE_SECONDS)
        pids = descendants(process.pid)
        idle = cpu_seconds(pids) - before
        memory = {}
        for pid in pids:
            kind = process_kind(pid, process.pid)
            if kind:
                for name, value in memory_kib(pid).items():
                    memory[(kind, name)] = memory.get((kind, name), 0) + value / 1024
        sized = sized_after(messages)
        first = next(t for t, cmd in messages if cmd != FRAME)
        return {"first message": (first - start) / 1e6,
                "final size": (sized - start) / 1e6 if sized else float("nan"),
                "first paint": (painted - start) / 1e6,
                "idle cpu": idle, "memory": memory}
    finally:
        stop_group(process)
        if reader:
            reader.wait()


def last_of(name, count):
    """The time of the count-th message called name, once there is one."""
    def found(messages):
        times = [t for t, cmd in messages if cmd == name]
        return times[count - 1] if len(times) >= count else None
    return found


def frame_after(name, count):
    """The time of the first frame after the count-th message called name, once there is one."""
    def found(messages):
        after = last_of(name, count)(messages)
        return next((t for t, cmd in messages if cmd == FRAME and t > after), None) if after else None
    return found


def folders(home):
    env = {}
    for var in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"):
        env[var] = os.path.join(home, var.lower())
        os.makedirs(env[var], exist_ok=True)
    return env


def sign_in(launcher, driver_binary, env, home):
    """Signs in once through the login button, so that later starts open the library."""
    driver = Driver(driver_binary, env, os.path.join(home, "driver.log"))
    try:
        session = Session(driver, {"webkitgtk:browserOptions": {"binary": launcher, "args": []}})
        wait_for(lambda: session.execute("return !!document.querySelector('.login-button.btn-primary');"),
                 "the login button")
        session.execute("document.querySelector('.login-button.btn-primary').click();")
        wait_for(lambda: session.execute("return document.querySelectorAll('.game-row').length > 0;"),
                 "the library after signing in")
        try:
            session.execute("window.__QUORVEL_BRIDGE__.invoke('app_quit').catch(() => {});")
        except Exception:  # noqa: BLE001 - the window may be gone before the answer
            pass
        time.sleep(1)
        try:
            session.delete()
        except Exception:  # noqa: BLE001
            pass
    finally:
        driver.stop()


def spread(values, unit, digits):
    values = sorted(values)
    return (f"{statistics.median(values):.{digits}f} {unit} "
            f"({values[0]:.{digits}f}-{values[-1]:.{digits}f})")


def report(view, results):
    launcher, reference = results["launcher"], results["reference"]
    med = lambda side, key: statistics.median(r[key] for r in side)  # noqa: E731
    print(f"--- {view} view ({len(launcher)} starts each after one warm-up, alternating)")
    for key, label in (("first message", "start to first page message"),
                       ("final size", "start to the window's final size"),
                       ("first paint", "start to the view's first paint")):
        if key == "final size":
            print(f"{label}: launcher {spread([r[key] for r in launcher], 'ms', 0)} "
                  f"(goal <= 800 ms: {'met' if med(launcher, key) <= 800 else 'missed'})")
            continue
        ratio = med(launcher, key) / med(reference, key)
        goal = " (goal <= 1.50)" if key == "first paint" and view == "library" else ""
        print(f"{label}: launcher {spread([r[key] for r in launcher], 'ms', 0)}, "
              f"reference {spread([r[key] for r in reference], 'ms', 0)}, ratio {ratio:.2f}{goal}")
    idle = med(launcher, "idle cpu")
    print(f"idle CPU per {IDLE_SECONDS} s: launcher {spread([r['idle cpu'] for r in launcher], 's', 2)}, "
          f"reference {spread([r['idle cpu'] for r in reference], 's', 2)} "
          f"(goal launcher <= 0.5 s: {'met' if idle <= 0.5 else 'missed'})")
    for kind in ("main", "web", "network"):
        line = []
        for side, name in ((launcher, "launcher"), (reference, "reference")):
            anon = [r["memory"].get((kind, "anon"), 0) for r in side]
            uss = [r["memory"].get((kind, "uss"), 0) for r in side]
            line.append(f"{name} anon {spread(anon, 'MiB', 0)}, USS {spread(uss, 'MiB', 0)}")
        print(f"{kind} process: " + "; ".join(line))
    sums = {}
    for side, name in ((launcher, "launcher"), (reference, "reference")):
        for measure_name in ("anon", "uss", "pss"):
            sums[(name, measure_name)] = [sum(v for (k, m), v in r["memory"].items() if m == measure_name)
                                          for r in side]
    for measure_name, goal in (("anon", 1.5), ("uss", None), ("pss", 1.3)):
        la, re = sums[("launcher", measure_name)], sums[("reference", measure_name)]
        ratio = statistics.median(la) / statistics.median(re)
        goal_text = (f" (goal <= {goal:.2f}{'' if view == 'library' else ' on the library'}: "
                     f"{'met' if ratio <= goal else 'missed'})") if goal else ""
        print(f"summed {measure_name.upper() if measure_name != 'anon' else 'anonymous'}: "
              f"launcher {spread(la, 'MiB', 0)}, reference {spread(re, 'MiB', 0)}, "
              f"ratio {ratio:.2f}{goal_text}")


def main():
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    launcher = os.path.abspath(sys.argv[1])
    devserver = os.path.abspath(sys.argv[2])
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    driver_binary = sys.argv[4] if len(sys.argv) > 4 else "WebKitWebDriver"
    work = tempfile.mkdtemp(prefix="quorvel-startup-")
    server = None
    try:
        probe, window = build_helpers(work)
        server = DevServer(devserver, work)
        base = dict(os.environ, NO_AT_BRIDGE="1")
        reference_base = dict(base, **painting_env())
        signed_home = os.path.join(work, "signed-in")
        signed_env = dict(base, API_BASE_URL=server.url, **folders(signed_home))
        install_test_browser(signed_env, os.path.join(work, "browser.log"))
        sign_in(launcher, driver_binary, signed_env, signed_home)

        print(f"load before: {os.getloadavg()[0]:.2f} {os.getloadavg()[1]:.2f} {os.getloadavg()[2]:.2f}"
              f" (1, 5, 15 min); accelerated compositing "
              f"{'off' if os.environ.get('WEBKIT_DISABLE_COMPOSITING_MODE') == '1' else 'as the programs set it'}"
              f"; painting on the {'CPU' if reference_base.get('WEBKIT_SKIA_ENABLE_CPU_RENDERING') == '1' else 'GPU'}")
        for view in ("library", "login"):
            results = {"launcher": [], "reference": []}
            width, height = VIEW_SIZES[view]
            for run in range(runs + 1):
                for side in ("launcher", "reference"):
                    if side == "launcher" and view == "library":
                        env, command = dict(signed_env, LD_PRELOAD=probe), [launcher]
                        # Login sizing first, then the library's once the stored session holds.
                        sized = last_of("plugin:window|set_size", 2)
                        painted = frame_after("plugin:window|center", 2)
                    elif side == "launcher":
                        home = os.path.join(work, f"login-{run}")
                        env = dict(base, LD_PRELOAD=probe, API_BASE_URL=NO_SERVER, **folders(home))
                        command = [launcher]
                        sized = last_of("plugin:window|set_size", 1)
                        painted = frame_after("plugin:window|center", 1)
                    else:
                        home = os.path.join(work, f"reference-{view}-{run}")
                        env = dict(reference_base, LD_PRELOAD=probe, **folders(home))
                        command = [window, str(width), str(height)]
                        sized, painted = last_of("ready", 1), last_of("painted", 1)
                    result = measure(command, env, sized, painted)
                    if run > 0:  # the first start of each side warms the page cache
                        results[side].append(result)
            report(view, results)
        print(f"load after: {os.getloadavg()[0]:.2f} {os.getloadavg()[1]:.2f} {os.getloadavg()[2]:.2f}")
    finally:
        if server:
            server.stop()
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
