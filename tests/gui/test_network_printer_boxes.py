"""A network printer that refuses the connection, on the real binary in a private X session: a
record of five copies shows one box, which says how many copies went out, and the run ends."""
import json
import os
import socket
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.environ.get("ZOVK_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", "..")),
                                "tests", "sandbox"))
import guitools as gt  # noqa: E402

gt.run_in_session()

TITLE = "Quillora Error"


def closed_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def write_container(work, port):
    jobs = os.path.join(work, "jobs.json")
    with open(jobs, "w") as f:
        json.dump({"layout": "single",
                   "records": [{"kind": 4, "info": "127.0.0.1||%d" % port, "text": "PCC=5|\x1b%-12345X@PJL\r\n"}]}, f)
    out = os.path.join(work, "job.bin")
    source = os.environ.get("ZOVK_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
    subprocess.run([sys.executable, os.path.join(source, "scripts", "make-job-container.py"), out, jobs], check=True)
    return out


def wait_exit_or_another_box(proc, timeout=gt.PATIENCE):
    """The run's status once it ends; fails when a further box shows instead."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if proc.poll() is not None:
            return gt.wait_exit(proc)
        if gt.find_windows(TITLE):
            proc.kill()
            gt.wait_exit(proc)
            gt.fail("a second box showed for the same record")
        time.sleep(0.05)
    proc.kill()
    gt.wait_exit(proc)
    gt.fail("the run did not end within %ss" % timeout)


def main():
    with tempfile.TemporaryDirectory() as work:
        port = closed_port()
        container = write_container(work, port)
        app, http_port = gt.start_web_app(work, {"/job": {"status": 200, "body_file": container}})
        try:
            env = dict(os.environ)
            env["HOME"] = work
            env.pop("XDG_CONFIG_HOME", None)
            proc = gt.start(["quilloraiv:http://127.0.0.1:%d/job" % http_port], env=env)
            wid = gt.wait_window(TITLE, proc=proc)
            dialog = gt.dialog_texts("zovk4")
            gt.close_window(wid)
            gt.wait_gone(wid)
            status = wait_exit_or_another_box(proc)
        finally:
            app.terminate()
            app.wait()
    want = 'Could not connect to "127.0.0.1". Connection Error: 111\nCopies sent: 0 of 5'
    if dialog["labels"][0] != want or dialog["name"] != "Error" or dialog["icons"] != ["Error"]:
        gt.fail("refused network printer box: %r" % dialog)
    if status != 0:
        gt.fail("the run exited %s: %s" % (status, proc.stderr_text))
    print("ok")


main()
