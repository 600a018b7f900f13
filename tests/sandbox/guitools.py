"""Helpers for window tests on the real binary.

A test runs inside the private X session (tests/sandbox/xsession.sh), which gives it DISPLAY and a
session bus with AT-SPI. run_in_session() does that for a Python test started by ctest; a shell
test calls xsession.sh itself:

    tests/sandbox/xsession.sh /usr/bin/python3 tests/gui/some_check.py

In the test:

    import os, sys
    sys.path.insert(0, os.path.join(os.environ["ZOVK_SOURCE_DIR"], "tests", "sandbox"))
    import guitools as gt
    gt.run_in_session()                 # re-runs the script inside xsession.sh under the system Python

    proc = gt.start(["-about"])                         # the zovk4 binary of ZOVK_BINARY
    wid = gt.wait_window("About Quillora for Linux")    # exact title, returns the X window id
    dialog = gt.dialog_texts("zovk4")                   # {'role', 'name', 'labels', 'buttons'} via AT-SPI
    gt.screenshot("/tmp/about.png", wid)                 # optional; ImageMagick import
    gt.close_window(wid)                                # focus first, then Return (OK)
    assert gt.wait_exit(proc) == 0

    with gt.MapWatcher() as watcher:                    # every top-level window created or mapped
        gt.start([]).wait()
    assert watcher.events() == []

    tools = gt.StandIns(tmpdir)                         # programs first on PATH that record argv
    tools.add("gconftool-2", exit_code=1)
    proc = gt.start(["-regProtocol"], env=tools.env())
    tools.calls("gconftool-2")                          # [[arg1, arg2, ...], ...] in call order

Without a window manager a window does not get the keyboard focus, so close_window focuses it
before it sends the key. The accessible name of a GTK message dialog is its kind ("Error",
"Information"), not its title: find it by application name through AT-SPI, by title through
xdotool.
"""

import json
import os
import re
import shutil
import subprocess
import sys
import time

SYSTEM_PYTHON = "/usr/bin/python3"

# Seconds a wait for the program under test lasts before it counts as a failure. Generous: a
# sanitizer build on a busy machine is slow, and a passing test never waits it out.
PATIENCE = 60


def use_system_python():
    """pyatspi comes from Debian's python3-pyatspi: re-run under the system Python if needed."""
    try:
        import pyatspi  # noqa: F401
    except ImportError:
        if os.path.realpath(sys.executable) == os.path.realpath(SYSTEM_PYTHON) or not os.path.exists(SYSTEM_PYTHON):
            raise
        os.execv(SYSTEM_PYTHON, [SYSTEM_PYTHON] + sys.argv)


def run_in_session():
    """Re-runs this script inside xsession.sh (unless already there) under the system Python."""
    if not os.environ.get("XSESSION_DISPLAY"):
        xsession = os.path.join(os.path.dirname(os.path.abspath(__file__)), "xsession.sh")
        python = SYSTEM_PYTHON if os.path.exists(SYSTEM_PYTHON) else sys.executable
        os.execv("/bin/bash", ["bash", xsession, python] + sys.argv)
    use_system_python()


def start_web_app(work, answers):
    """webapp.py answering each path of `answers` as scripted; returns (process, http port)."""
    script = os.path.join(work, "script.json")
    with open(script, "w") as f:
        json.dump({"answers": answers}, f)
    ports = os.path.join(work, "ports")
    proc = subprocess.Popen([sys.executable, os.path.join(os.path.dirname(__file__), "webapp.py"),
                             "--ports-file", ports, "--script", script],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + PATIENCE
    while not os.path.exists(ports):
        if proc.poll() is not None or time.monotonic() > deadline:
            fail("the web application did not start")
        time.sleep(0.05)
    with open(ports) as f:
        listeners = dict(line.split() for line in f if line.strip())
    return proc, int(listeners["http"])


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def binary():
    path = os.environ.get("ZOVK_BINARY")
    if not path:
        fail("ZOVK_BINARY is not set (run the test through ctest)")
    return path


def start(args, env=None, binary_path=None, **popen_args):
    """Starts zovk4 (or binary_path) with args; stdout and stderr are captured as text."""
    cmd = [binary_path or binary()] + list(args)
    return subprocess.Popen(cmd, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                            **popen_args)


def wait_exit(proc, timeout=PATIENCE):
    """Waits for the process; kills it and fails when it does not end in time."""
    try:
        out, err = proc.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        proc.kill()
        out, err = proc.communicate()
        fail("process did not end within %ss\nstdout: %s\nstderr: %s" % (timeout, out, err))
    proc.stdout_text, proc.stderr_text = out, err
    return proc.returncode


def _xdotool(*args):
    r = subprocess.run(["xdotool"] + list(args), stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    return r.returncode, r.stdout


def find_windows(title):
    """Ids of visible windows whose title is exactly `title`."""
    rc, out = _xdotool("search", "--onlyvisible", "--name", "^" + re.escape(title) + "$")
    return [int(w) for w in out.split()] if rc == 0 else []


def wait_window(title, timeout=PATIENCE, proc=None):
    """Waits until a visible window titled exactly `title` exists and returns its id."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        ids = find_windows(title)
        if ids:
            return ids[0]
        if proc is not None and proc.poll() is not None:
            out, err = proc.communicate()
            fail("process ended (status %s) before window %r showed\nstdout: %s\nstderr: %s"
                 % (proc.returncode, title, out, err))
        time.sleep(0.05)
    fail("no window titled %r within %ss" % (title, timeout))


def wait_gone(wid, timeout=PATIENCE):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        rc, _ = _xdotool("getwindowname", str(wid))
        if rc != 0:
            return
        rc, out = _xdotool("search", "--onlyvisible", "--name", ".*")
        if str(wid) not in out.split():
            return
        time.sleep(0.05)
    fail("window %s still there after %ss" % (wid, timeout))


def close_window(wid, key="Return"):
    """Gives the window the focus, then presses `key` (Return = the default button)."""
    _xdotool("windowfocus", "--sync", str(wid))
    _xdotool("key", "--clearmodifiers", key)


def screenshot(path, wid=None):
    subprocess.run(["import", "-window", str(wid) if wid else "root", path], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def _walk(acc, found):
    role = acc.getRoleName()
    if role == "label":
        found["labels"].append(acc.name)
    elif role == "push button":
        found["buttons"].append(acc.name)
    elif role == "icon":
        found["icons"].append(acc.name)
    for i in range(acc.childCount):
        child = acc.getChildAtIndex(i)
        if child is not None:
            _walk(child, found)


def poll_windows(app_name, read, timeout=PATIENCE, what="readable window"):
    """Polls the top-level windows of application `app_name` through AT-SPI until `read(win)`
    returns something other than None, and returns that. `read` may raise while the tree changes."""
    import pyatspi
    deadline = time.monotonic() + timeout
    last = None
    while time.monotonic() < deadline:
        try:
            for app in pyatspi.Registry.getDesktop(0):
                if app is None or app.name != app_name:
                    continue
                for win in app:
                    if win is None:
                        continue
                    result = read(win)
                    if result is not None:
                        return result
                    last = win.name
        except Exception as e:  # the tree can change while it is read
            last = repr(e)
        time.sleep(0.1)
    fail("no %s of application %r through AT-SPI within %ss (last: %r)" % (what, app_name, timeout, last))


def dialog_texts(app_name, timeout=PATIENCE):
    """Reads the first window of application `app_name` through AT-SPI.

    Returns {'role': ..., 'name': ..., 'labels': [...], 'buttons': [...], 'icons': [...]}.
    """
    def read(win):
        found = {"role": win.getRoleName(), "name": win.name, "labels": [], "buttons": [], "icons": []}
        _walk(win, found)
        return found if found["labels"] or found["buttons"] else None
    return poll_windows(app_name, read, timeout)


class MapWatcher:
    """Records every top-level window created or mapped on the display while it runs (xev -root)."""

    def __enter__(self):
        self._proc = subprocess.Popen(["xev", "-root", "-event", "substructure", "-event", "property"],
                                      stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, bufsize=1)
        # xev prints nothing until an event comes: set a property on the root window and wait for
        # its notice, so the watcher surely listens before the test goes on.
        self._lines = []
        deadline = time.monotonic() + PATIENCE
        while time.monotonic() < deadline:
            subprocess.run(["xprop", "-root", "-f", "_ZOVK_WATCH", "8s", "-set", "_ZOVK_WATCH", "1"], check=True)
            line = self._readline(0.5)
            while line is not None:
                if "_ZOVK_WATCH" in line:
                    return self
                line = self._readline(0.05)
        self._proc.kill()
        fail("xev did not start watching the display")

    def _readline(self, timeout):
        import select
        ready, _, _ = select.select([self._proc.stdout], [], [], timeout)
        if not ready:
            return None
        line = self._proc.stdout.readline()
        self._lines.append(line)
        return line

    def __exit__(self, *exc):
        # A second mark: the X server reports events in order, so everything the run caused
        # has been read once its notice arrives.
        subprocess.run(["xprop", "-root", "-f", "_ZOVK_WATCH", "8s", "-set", "_ZOVK_WATCH", "2"], check=True)
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            line = self._readline(0.5)
            if line is not None and "_ZOVK_WATCH" in line:
                break
        self._proc.terminate()
        rest, _ = self._proc.communicate()
        self._out = "".join(self._lines) + rest
        return False

    def events(self):
        """Names of the CreateNotify and MapNotify events seen, e.g. ['CreateNotify', 'MapNotify']."""
        return [m.group(1) for m in re.finditer(r"^(CreateNotify|MapNotify) event", self._out, re.M)]


class StandIns:
    """Programs placed first on PATH that record their argument vector and exit with a set status."""

    def __init__(self, directory):
        self.dir = os.path.join(directory, "stand-in-bin")
        os.makedirs(self.dir, exist_ok=True)

    def add(self, name, exit_code=0):
        log = os.path.join(self.dir, name + ".calls")
        path = os.path.join(self.dir, name)
        with open(path, "w") as f:
            f.write("#!%s\nimport json, sys\nwith open(%r, 'a') as log:\n"
                    "    log.write(json.dumps(sys.argv[1:]) + '\\n')\nsys.exit(%d)\n"
                    % (SYSTEM_PYTHON, log, exit_code))
        os.chmod(path, 0o755)

    def calls(self, name):
        log = os.path.join(self.dir, name + ".calls")
        if not os.path.exists(log):
            return []
        with open(log) as f:
            return [json.loads(line) for line in f if line.strip()]

    def env(self, base=None, only=False):
        """The environment with the stand-ins first on PATH (only=True: nothing else on PATH)."""
        env = dict(os.environ if base is None else base)
        env["PATH"] = self.dir if only else self.dir + os.pathsep + env.get("PATH", "")
        return env


def which(name):
    return shutil.which(name)
