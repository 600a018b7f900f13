"""The error report window of the real binary, in a private X session, against the recording web application."""
import ctypes
import os
import re
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.environ.get("ZOVK_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", "..")),
                                "tests", "sandbox"))
import guitools as gt  # noqa: E402

gt.run_in_session()

TITLE = "Error Report - Quillora Processor"
BODY = "Not here.\r\nSecond line of the answer"


def report_text(app_name="zovk4", timeout=gt.PATIENCE):
    """(window name, text of its text area, whether it is editable) through AT-SPI."""
    import pyatspi

    def read(win):
        if win.name != TITLE:
            return None
        stack = [win]
        while stack:
            acc = stack.pop()
            if acc.getRoleName() == "text":
                text = acc.queryText()
                return (win.name, text.getText(0, text.characterCount),
                        acc.getState().contains(pyatspi.STATE_EDITABLE))
            stack.extend(acc.getChildAtIndex(i) for i in range(acc.childCount))
        return None
    return gt.poll_windows(app_name, read, timeout, what="error report text")


def _xlib():
    x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    x11.XGetWindowProperty.argtypes = [
        ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long, ctypes.c_int, ctypes.c_ulong,
        ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
        ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
    x11.XFree.argtypes = [ctypes.c_void_p]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(None)
    if not display:
        gt.fail("cannot open the display")
    return x11, display


def icon_sizes(wid):
    """The square sizes in the window's _NET_WM_ICON, in order."""
    x11, display = _xlib()
    actual_type, actual_format = ctypes.c_ulong(), ctypes.c_int()
    count, after, data = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
    x11.XGetWindowProperty(display, wid, x11.XInternAtom(display, b"_NET_WM_ICON", 0), 0, 1 << 24, 0,
                           6,  # XA_CARDINAL
                           ctypes.byref(actual_type), ctypes.byref(actual_format), ctypes.byref(count),
                           ctypes.byref(after), ctypes.byref(data))
    sizes = []
    if data.value:
        # Format 32 comes as C longs: width, height, then width x height pixels, for each image.
        values = ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong))
        i = 0
        while i + 2 <= count.value:
            w, h = values[i], values[i + 1]
            sizes.append((w, h))
            i += 2 + w * h
        x11.XFree(data)
    x11.XCloseDisplay(display)
    return sizes


def send_delete(wid):
    """WM_DELETE_WINDOW, as a window manager sends it for the close button of the title bar."""
    x11, display = _xlib()

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

    class Event(ctypes.Union):
        _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]

    event = Event()
    event.xclient.type = 33  # ClientMessage
    event.xclient.window = wid
    event.xclient.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
    event.xclient.format = 32
    event.xclient.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    x11.XSendEvent(display, wid, 0, 0, ctypes.byref(event))
    x11.XFlush(display)
    x11.XCloseDisplay(display)


def xprop(wid, *names):
    return subprocess.run(["xprop", "-id", str(wid)] + list(names), stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, text=True).stdout


def geometry(wid):
    out = subprocess.run(["xdotool", "getwindowgeometry", str(wid)], stdout=subprocess.PIPE, text=True).stdout
    pos = re.search(r"Position: (-?\d+),(-?\d+)", out)
    size = re.search(r"Geometry: (\d+)x(\d+)", out)
    return (int(pos.group(1)), int(pos.group(2))), (int(size.group(1)), int(size.group(2)))


def report_waits_for_the_user(port, home):
    url = "http://127.0.0.1:%d/missing?id=1" % port
    proc = gt.start(["-getZovkVersion:" + url], env=home)
    wid = gt.wait_window(TITLE, proc=proc)
    name, text, editable = report_text()
    expected = ("Quillora Error: Failed to send ZOVK Version to the URL " + url + " (Status Code: 404)."
                "\r\n\r\nHeaders received from that URL:\r\n\r\n"
                "\"X-Reason: gone away\",\"Content-Length: %d\"\r\n\r\n"
                "Content received from that URL:\r\n\r\n" % len(BODY) + BODY)
    # GTK keeps CR LF in its buffer as it was given.
    if text != expected:
        gt.fail("report text %r, expected %r" % (text, expected))
    if editable:
        gt.fail("the report text can be edited")

    (x, y), (w, h) = geometry(wid)
    if (w, h) != (564, 305):
        gt.fail("window size %dx%d" % (w, h))
    if (x, y) != ((1024 - 564) // 2, (768 - 305) // 2):
        gt.fail("window not centred: %d,%d" % (x, y))
    props = xprop(wid, "_NET_WM_STATE", "WM_NORMAL_HINTS")
    if "_NET_WM_STATE_ABOVE" not in props:
        gt.fail("not kept above: %s" % props[:400])
    if "_NET_WM_STATE_SKIP_TASKBAR" in props:
        gt.fail("no task-bar entry")
    if "program specified minimum size: 564 by 305" not in props or \
            "program specified maximum size: 564 by 305" not in props:
        gt.fail("window can change size: %s" % props[:600])
    sizes = icon_sizes(wid)
    if sorted(sizes, reverse=True) != [(n, n) for n in (256, 128, 64, 48, 32, 24, 16)]:
        gt.fail("icon sizes %s" % sizes)

    # Still there after a while: the window waits for the user.
    time.sleep(0.5)
    if proc.poll() is not None or not gt.find_windows(TITLE):
        gt.fail("the report did not wait for the user")
    send_delete(wid)
    gt.wait_gone(wid)
    status = gt.wait_exit(proc)
    if status != 0:
        gt.fail("run exited %s: %s" % (status, proc.stderr_text))


def report_after_close_ends_at_once(port, home):
    ok = "http://127.0.0.1:%d/ok?id=1" % port
    missing = "http://127.0.0.1:%d/missing?id=1" % port
    with gt.MapWatcher() as watcher:
        proc = gt.start(["-getZovkVersion:" + ok, "-getZovkVersion:" + missing], env=home)
        status = gt.wait_exit(proc)
    if status != 0:
        gt.fail("run exited %s: %s" % (status, proc.stderr_text))
    if "MapNotify" not in watcher.events():
        gt.fail("the report was not shown at all: %s" % watcher.events())
    if gt.find_windows(TITLE):
        gt.fail("a report window is left")


def main():
    with tempfile.TemporaryDirectory() as work:
        os.mkdir(os.path.join(work, ".config"))
        env = dict(os.environ)
        env["HOME"] = work
        env.pop("XDG_CONFIG_HOME", None)
        app, port = gt.start_web_app(work, {
            "/missing": {"status": 404, "headers": [["X-Reason", "gone away"]], "body": BODY},
            "/ok": {"status": 200, "body": "fine"},
        })
        try:
            report_waits_for_the_user(port, env)
            report_after_close_ends_at_once(port, env)
        finally:
            app.terminate()
            app.wait()
    print("ok")


main()
