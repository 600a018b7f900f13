"""URL-scheme registration on the real binary: stand-in tools first on PATH, then the real gconftool-2."""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.environ.get("ZOVK_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", "..")),
                                "tests", "sandbox"))
import guitools as gt  # noqa: E402

gt.run_in_session()

KEYS = "/desktop/gnome/url-handlers/quilloraiv/"
GCONF_CALLS = [
    ["-t", "string", "-s", KEYS + "command", "/usr/bin/zovk4 %s"],
    ["-t", "bool", "-s", KEYS + "needs_terminal", "false"],
    ["-t", "bool", "-s", KEYS + "enabled", "true"],
]
ERROR_TEXT = "ZOVK could not register quilloraiv protocol. gconftool-2 utility is required."


def failing_gconftool_shows_the_error(tmp):
    tools = gt.StandIns(os.path.join(tmp, "failing"))
    tools.add("gconftool-2", exit_code=1)
    tools.add("update-desktop-database")
    proc = gt.start(["-regProtocol"], env=tools.env())
    wid = gt.wait_window("ZOVK Error", proc=proc)
    dialog = gt.dialog_texts("zovk4")
    gt.close_window(wid)
    status = gt.wait_exit(proc)
    if dialog["labels"][0] != ERROR_TEXT or dialog["name"] != "Error" or dialog["icons"] != ["Error"]:
        gt.fail("registration error box: %r" % dialog)
    if status != 0:
        gt.fail("failed registration exited %s" % status)
    if tools.calls("gconftool-2") != GCONF_CALLS[:1] or tools.calls("update-desktop-database"):
        gt.fail("commands after the failing one ran: %r %r"
                % (tools.calls("gconftool-2"), tools.calls("update-desktop-database")))


def missing_gconftool_shows_the_error(tmp):
    tools = gt.StandIns(os.path.join(tmp, "missing"))
    tools.add("update-desktop-database")
    proc = gt.start(["-regProtocol"], env=tools.env(only=True))
    wid = gt.wait_window("ZOVK Error", proc=proc)
    gt.close_window(wid)
    if gt.wait_exit(proc) != 0 or tools.calls("update-desktop-database"):
        gt.fail("missing gconftool-2: status %s, later calls %r" % (proc.returncode, tools.calls("update-desktop-database")))


def argument_vectors_with_stand_ins(tmp):
    tools = gt.StandIns(os.path.join(tmp, "ok"))
    tools.add("gconftool-2")
    tools.add("update-desktop-database", exit_code=3)  # its failure passes without a message
    with gt.MapWatcher() as watcher:
        proc = gt.start(["-regProtocol"], env=tools.env())
        status = gt.wait_exit(proc)
    if status != 0 or watcher.events():
        gt.fail("registration: status %s, windows %r, stderr %s" % (status, watcher.events(), proc.stderr_text))
    if tools.calls("gconftool-2") != GCONF_CALLS:
        gt.fail("gconftool-2 calls %r" % tools.calls("gconftool-2"))
    if tools.calls("update-desktop-database") != [[]]:
        gt.fail("update-desktop-database calls %r" % tools.calls("update-desktop-database"))


def real_gconftool(tmp):
    if not gt.which("gconftool-2"):
        if os.environ.get("CI") == "true":
            gt.fail("gconftool-2 is missing (package gconf2)")
        print("SKIP real gconftool-2: not installed")
        return
    home = os.path.join(tmp, "home")
    os.mkdir(home)
    # The real gconftool-2; update-desktop-database stays a stand-in so the system's database is left alone.
    tools = gt.StandIns(os.path.join(tmp, "real"))
    tools.add("update-desktop-database")
    env = tools.env()
    env["HOME"] = home
    for _ in range(2):  # a second registration writes the same keys again
        with gt.MapWatcher() as watcher:
            proc = gt.start(["-regProtocol"], env=env)
            status = gt.wait_exit(proc)
        if status != 0 or watcher.events():
            gt.fail("registration with gconftool-2: status %s, windows %r, stderr %s"
                    % (status, watcher.events(), proc.stderr_text))
        got = {}
        for key in ("command", "needs_terminal", "enabled"):
            got[key] = subprocess.run(["gconftool-2", "-g", KEYS + key], env=env, stdout=subprocess.PIPE,
                                      text=True, check=True).stdout.strip()
        types = subprocess.run(["gconftool-2", "-T", KEYS + "enabled"], env=env, stdout=subprocess.PIPE,
                               text=True).stdout.strip()
        if got != {"command": "/usr/bin/zovk4 %s", "needs_terminal": "false", "enabled": "true"} or types != "bool":
            gt.fail("keys read back: %r (enabled type %r)" % (got, types))
    if len(tools.calls("update-desktop-database")) != 2:
        gt.fail("update-desktop-database calls %r" % tools.calls("update-desktop-database"))


def main():
    with tempfile.TemporaryDirectory() as tmp:
        failing_gconftool_shows_the_error(tmp)
        missing_gconftool_shows_the_error(tmp)
        argument_vectors_with_stand_ins(tmp)
        real_gconftool(tmp)
    print("ok")


main()
