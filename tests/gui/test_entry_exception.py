"""An exception that reaches start-up is shown in a message box and the run exits non-zero."""
import os
import sys
import tempfile

sys.path.insert(0, os.path.join(os.environ.get("ZOVK_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", "..")),
                                "tests", "sandbox"))
import guitools as gt  # noqa: E402

gt.run_in_session()


def main():
    with tempfile.TemporaryDirectory() as tmp:
        # The settings directory lies below a plain file, so the settings file cannot be written.
        blocker = os.path.join(tmp, "not-a-directory")
        open(blocker, "w").close()
        env = dict(os.environ)
        env["XDG_CONFIG_HOME"] = blocker
        proc = gt.start(["-proxyPass:s3cret", "-about"], env=env)
        wid = gt.wait_window("Quillora for Linux", proc=proc)
        dialog = gt.dialog_texts("zovk4")
        gt.close_window(wid)
        status = gt.wait_exit(proc)  # an about box from the later token would keep it running
        want = 'Cannot write settings file "%s/Quillora for Linux/zovk4.config": Not a directory' % blocker
        if dialog["labels"][0] != want or dialog["name"] != "Error":
            gt.fail("exception box: %r" % dialog)
        if status == 0:
            gt.fail("the run ended with status 0 after an exception")
        if "s3cret" in proc.stdout_text + proc.stderr_text + "".join(dialog["labels"]):
            gt.fail("the password was shown")
    print("ok")


main()
