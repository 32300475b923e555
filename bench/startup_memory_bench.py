"""Start-up time and memory of the launcher beside a minimal GTK and WebKitGTK window.

Usage: startup_memory_bench.py LAUNCHER [RUNS]
Needs a display (xvfb-run), a C compiler and the GTK and WebKitGTK development files.

Start-up: from just before the process is started to the first message of its page that
reaches a script message handler (seen by a preloaded probe, the same for both programs).
Memory: the PSS (/proc/PID/smaps_rollup) of the program and all its descendants (the web and
network processes) after 5 s idle. Each figure is the median of RUNS (3) starts.
"""
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "startup_memory")
IDLE_SECONDS = 5


def pkg_config(*packages):
    return subprocess.check_output(["pkg-config", "--cflags", "--libs", *packages], text=True).split()


def build_helpers(folder):
    probe = os.path.join(folder, "first_message_probe.so")
    window = os.path.join(folder, "minimal_window")
    subprocess.check_call(["cc", "-O2", "-shared", "-fPIC", "-o", probe,
                           os.path.join(HERE, "first_message_probe.c"), *pkg_config("gobject-2.0"), "-ldl"])
    subprocess.check_call(["cc", "-O2", "-o", window, os.path.join(HERE, "minimal_window.c"),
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


def pss_kib(pid):
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                if line.startswith("Pss:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def measure(command, env):
    start = time.monotonic_ns()
    process = subprocess.Popen(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                               text=True, start_new_session=True)
    try:
        first = None
        deadline = time.monotonic() + 60
        for line in process.stdout:
            if line.startswith("first-message "):
                first = int(line.split()[1])
                break
            if time.monotonic() > deadline:
                break
        if first is None:
            raise RuntimeError(f"{command[0]} sent no page message")
        time.sleep(IDLE_SECONDS)
        memory = sum(pss_kib(pid) for pid in descendants(process.pid))
        return (first - start) / 1e6, memory / 1024
    finally:
        os.killpg(process.pid, signal.SIGTERM)
        try:
            process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    launcher = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    work = tempfile.mkdtemp(prefix="quorvel-startup-")
    try:
        probe, window = build_helpers(work)
        results = {}
        for name, command in (("launcher", [launcher]), ("minimal window", [window])):
            times, memories = [], []
            for run in range(runs):
                home = os.path.join(work, f"{name.replace(' ', '-')}-{run}")
                env = dict(os.environ, LD_PRELOAD=probe, NO_AT_BRIDGE="1", API_BASE_URL="http://127.0.0.1:9")
                for var in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"):
                    env[var] = os.path.join(home, var.lower())
                    os.makedirs(env[var])
                elapsed, memory = measure(command, env)
                times.append(elapsed)
                memories.append(memory)
            results[name] = (statistics.median(times), statistics.median(memories))
        (lt, lm), (mt, mm) = results["launcher"], results["minimal window"]
        print(f"start to first page message: launcher {lt:.0f} ms, minimal window {mt:.0f} ms, "
              f"ratio {lt / mt:.2f} (goal <= 1.25)")
        print(f"PSS after {IDLE_SECONDS} s idle: launcher {lm:.0f} MiB, minimal window {mm:.0f} MiB, "
              f"ratio {lm / mm:.2f} (goal <= 1.30)")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
