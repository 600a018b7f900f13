"""Start-up and the about box on the real binary, in a private X session."""
import os
import sys
import tempfile

sys.path.insert(0, os.path.join(os.environ.get("ZOVK_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", "..")),
                                "tests", "sandbox"))
import guitools as gt  # noqa: E402

gt.run_in_session()

ABOUT_TEXT = ("Quillora for Linux\nVersion: 4.0.18.601\n\n"
              "Copyright (C) The Quillora developers. All rights reserved.\n"
              "Prints from web applications on this computer's printers.")


def env_with_home(home):
    env = dict(os.environ)
    env["HOME"] = home
    env.pop("XDG_CONFIG_HOME", None)
    return env


def start_without_arguments_maps_no_window():
    with gt.MapWatcher() as watcher:
        proc = gt.start([])
        status = gt.wait_exit(proc)
    if status != 0:
        gt.fail("start without arguments exited %s: %s" % (status, proc.stderr_text))
    if watcher.events():
        gt.fail("start without arguments touched the screen: %s" % watcher.events())


def about_box(args, home):
    with gt.MapWatcher() as watcher:
        proc = gt.start(args, env=env_with_home(home))
        wid = gt.wait_window("About Quillora for Linux", proc=proc)
        dialog = gt.dialog_texts("zovk4")
        gt.close_window(wid)
        status = gt.wait_exit(proc)
    if "MapNotify" not in watcher.events():
        gt.fail("the watcher saw no window mapped for the about box: %s" % watcher.events())
    if dialog["labels"][0] != ABOUT_TEXT:
        gt.fail("about text %r" % dialog["labels"][0])
    if dialog["name"] != "Information" or dialog["buttons"] != ["OK"] or dialog["icons"] != ["Information"]:
        gt.fail("about box is not an information box with one OK button: %r" % dialog)
    if status != 0:
        gt.fail("about run exited %s: %s" % (status, proc.stderr_text))


def main():
    start_without_arguments_maps_no_window()
    with tempfile.TemporaryDirectory() as home:
        os.mkdir(os.path.join(home, ".config"))
        # Later tokens do not run: the proxy switch after the about box writes nothing.
        about_box(["-about", "-proxyHost:later.invalid"], home)
        if os.path.exists(os.path.join(home, ".config", "Quillora for Linux")):
            gt.fail("a token after -about ran")
        about_box(["quilloraiv:-about -proxyHost:later.invalid"], home)
        if os.path.exists(os.path.join(home, ".config", "Quillora for Linux")):
            gt.fail("a token after -about ran (command list)")
    print("ok")


main()
