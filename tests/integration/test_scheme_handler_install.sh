#!/bin/bash
# The "quilloraiv:" scheme as a browser meets it: `cmake --install` into a private prefix, a
# scratch home and data directories that hold only that prefix, update-desktop-database, then
# `xdg-open "quilloraiv:http://127.0.0.1:PORT/..."` with no desktop environment and no BROWSER.
# xdg-open must start the installed zovk4 from its desktop entry, and the job must arrive in a
# private cupsd. Exit 77: a tool is missing (outside CI).
set -uo pipefail
root=${ZOVK_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
build=${ZOVK_BUILD_DIR:?run through ctest (ZOVK_BUILD_DIR)}

fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in cmake xdg-open xdg-mime update-desktop-database cupsd lpadmin python3 Xvfb dbus-run-session; do
  if ! command -v "$tool" >/dev/null 2>&1 && [ ! -x "/usr/sbin/$tool" ]; then
    [ "${CI:-}" = "true" ] && fail "$tool is missing (CI=true)"
    echo "SKIP: $tool is missing"
    exit 77
  fi
done

work=$(mktemp -d /tmp/zscheme.XXXXXX)  # short: the cupsd socket lives below it
source "$root/tests/sandbox/webapp.sh"
source "$root/tests/sandbox/cupsbox.sh"
cleanup() {
  webapp_stop
  cupsbox_stop "$work/cups" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "cmake --install"; }
entry=$work/prefix/share/applications/zovk4.desktop
[ -f "$entry" ] || fail "no desktop entry installed"
grep -qx "Exec=$work/prefix/bin/zovk4 %u" "$entry" || fail "Exec line: $(grep Exec "$entry")"

cupsbox_start "$work/cups" >/dev/null || fail "cupsd did not start"
cupsbox_add_capture_queue office || fail "lpadmin"
lpadmin -d office

data='PCC=2|opened by xdg-open'
python3 - "$work" "$data" <<'PY' || fail "job container"
import json, os, sys
work, data = sys.argv[1], sys.argv[2]
json.dump({"layout": "single", "records": [{"kind": 0, "text": data}]}, open(os.path.join(work, "job.json"), "w"))
json.dump({"answers": {"/jobs/7": {"status": 200, "body_file": os.path.join(work, "job.bin")}}},
          open(os.path.join(work, "script.json"), "w"))
PY
python3 "$root/scripts/make-job-container.py" "$work/job.bin" "$work/job.json" || fail "job container"
webapp_start "$work" "$work/script.json" || fail "web application"

# A desktop with nothing but the private prefix: no desktop environment, no browser, no other
# handlers. xdg-open asks for a scheme's handler only when a display is named, as in any browser
# session; the display is a private Xvfb, and the print itself opens no window.
export HOME=$work/home XDG_DATA_DIRS=$work/prefix/share XDG_CONFIG_DIRS=$work/xdg
mkdir -p "$HOME" "$work/xdg"
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION BROWSER XDG_DATA_HOME XDG_CONFIG_HOME XDG_MENU_PREFIX \
  KDE_FULL_SESSION GNOME_DESKTOP_SESSION_ID MATE_DESKTOP_SESSION_ID
update-desktop-database "$work/prefix/share/applications" || fail "update-desktop-database"
handler=$(xdg-mime query default x-scheme-handler/quilloraiv)
[ "$handler" = "zovk4.desktop" ] || fail "xdg-mime names \"$handler\" as the handler"

url="quilloraiv:http://127.0.0.1:$WEBAPP_PORT/jobs/7?from=browser"
TEMP=$work/tmp
mkdir -p "$TEMP"
export TEMP
bash "$root/tests/sandbox/xsession.sh" xdg-open "$url" >"$work/xdg-open.log" 2>&1
status=$?
[ $status -eq 77 ] && { [ "${CI:-}" = "true" ] && fail "no X session (CI=true)"; echo "SKIP: no X session"; exit 77; }
[ $status -eq 0 ] || { cat "$work/xdg-open.log"; fail "xdg-open exited $status"; }

requests=$(curl -s "http://127.0.0.1:$(awk '$1=="control"{print $2}' "$work/ports")/requests.json")
python3 - "$requests" <<'PY' || fail "the web application saw: $requests"
import json, sys
reqs = json.loads(sys.argv[1])
assert [r["target"] for r in reqs] == ["/jobs/7?from=browser"], reqs
PY
ids=$(lpstat -W all -o office 2>/dev/null | awk '{sub(/.*-/, "", $1); print $1}')
[ "$(echo "$ids" | wc -w)" -eq 1 ] || fail "jobs on office: '$ids' ($(cat "$work/xdg-open.log"))"
cupsbox_wait_job "$ids" || fail "job $ids did not finish"
printed=$work/cups/out/office/job-$ids
[ "$(cat "$printed.bin")" = "opened by xdg-open" ] || fail "printed: $(cat -v "$printed.bin")"
[ "$(cat "$printed.copies")" = "2" ] || fail "copies: $(cat "$printed.copies")"
echo "ok: xdg-open started $work/prefix/bin/zovk4; job $ids printed twice on office"
