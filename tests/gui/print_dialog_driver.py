"""Drives the print dialog of a process under test (not a test of its own).

    print_dialog_driver.py APP_NAME cancel|print|page-setup:PAPER:ORIENTATION COPIES OUT_JSON

Waits for the window titled "Print", reads the printer names it lists through AT-SPI, writes
them to OUT_JSON, then cancels with Escape, or sets the copies (or on the Page Setup tab the
paper and orientation, by their labels) and prints with Return.
"""
import json
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "sandbox"))
import guitools as gt  # noqa: E402

gt.use_system_python()
import pyatspi  # noqa: E402

app_name, mode, copies, out_path = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
wid = gt.wait_window("Print")


def walk(acc, found):
    role = acc.getRoleName()
    found.setdefault(role, []).append(acc)
    for i in range(acc.childCount):
        child = acc.getChildAtIndex(i)
        if child is not None:
            walk(child, found)


def dialog_parts():
    for app in pyatspi.Registry.getDesktop(0):
        if app is None or app.name != app_name:
            continue
        for win in app:
            if win is not None and win.name == "Print":
                found = {}
                walk(win, found)
                return found
    return {}


def wait_for(read, timeout=gt.PATIENCE):
    """The first true value of read() within timeout seconds (the tree may change while it is read)."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            value = read()
            if value:
                return value
        except Exception:
            pass
        time.sleep(0.05)
    return None


def chosen_in_combo(item):
    """The name of the item its combo box (the menu's parent) has chosen."""
    try:
        selection = item.parent.parent.querySelection()
        return selection.getSelectedChild(0).name if selection.nSelectedChildren else None
    except Exception:
        return None


def combo_names():
    return [c.name for c in dialog_parts().get("combo box", [])]


# The printer list fills in asynchronously; wait until the sandbox queues are listed.
wanted = set(os.environ.get("ZOVK_EXPECT_PRINTERS", "").split(",")) - {""}
names = []
deadline = time.monotonic() + gt.PATIENCE
while time.monotonic() < deadline:
    try:
        parts = dialog_parts()
        names = sorted({c.name for c in parts.get("table cell", []) if c.name})
        if wanted <= set(names):
            break
    except Exception:  # the tree changes while it is read
        pass
    time.sleep(0.2)
with open(out_path, "w") as f:
    json.dump(names, f)
print("print dialog lists:", names)

if mode.startswith("page-setup:"):
    # On the Page Setup tab, pick the paper and orientation labels given ("page-setup:A4:Landscape").
    _, paper, orientation = mode.split(":")
    parts = dialog_parts()
    for tab in parts.get("page tab", []):
        if tab.name == "Page Setup":
            tab.parent.querySelection().selectChild(tab.getIndexInParent())
    for label in (paper, orientation):
        # The tab fills in and a choice lands asynchronously: wait for each, never for a while.
        items = wait_for(lambda: [m for m in dialog_parts().get("menu item", []) if m.name == label])
        if not items:
            gt.fail("no menu item " + label + " in the print dialog")
        items[0].queryAction().doAction(0)
        if not wait_for(lambda: chosen_in_combo(items[0]) == label):
            gt.fail("the print dialog did not take %s (its box shows %r)" % (label, chosen_in_combo(items[0])))
    print("combo boxes now:", combo_names())
    gt.close_window(wid, "Return")
    sys.exit(0)

if mode == "cancel":
    gt.close_window(wid, "Escape")
else:
    # The default printer is selected once listed: wait until a printer row is selected.
    import pyatspi
    deadline = time.monotonic() + gt.PATIENCE
    while time.monotonic() < deadline:
        try:
            cells = dialog_parts().get("table cell", [])
            if any(c.name and c.getState().contains(pyatspi.STATE_SELECTED) for c in cells):
                break
        except Exception:  # the tree changes while it is read
            pass
        time.sleep(0.05)
    else:
        gt.fail("no printer selected in the print dialog")
    if copies != 1:
        spin = [s for s in dialog_parts().get("spin button", [])]
        if not spin:
            gt.fail("no copies field in the print dialog")
        spin[0].queryEditableText().setTextContents(str(copies))
        spin[0].queryAction().doAction(0) if spin[0].queryAction().nActions else None
    gt.close_window(wid, "Return")
