#!/bin/bash
# The print dialog on the real binary, in a private X session with the sandbox printers: a
# confirmed dialog prints on the chosen queue with the job's own copies; a cancelled one closes
# the main window, and the dialog of the next record then ends at once without showing.
set -uo pipefail
src=${ZOVK_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
if [ -z "${XSESSION_DISPLAY:-}" ]; then
  exec bash "$src/tests/sandbox/xsession.sh" bash "$0" "$@"
fi
binary=${ZOVK_BINARY:?run through ctest}
fail() { echo "FAIL: $*" >&2; exit 1; }

work=$(mktemp -d /tmp/zpd.XXXXXX)
source "$src/tests/sandbox/webapp.sh"
cleanup() {
  webapp_stop
  cupsbox_stop "$work/cups"
  rm -rf "$work"
}
trap cleanup EXIT

source "$src/tests/sandbox/cupsbox.sh"
cupsbox_start "$work/cups" >/dev/null || fail "no sandbox cupsd"
cupsbox_add_capture_queue capture
cupsbox_add_capture_queue office
lpadmin -d capture

cat >"$work/confirm.json" <<'JSON'
{"layout": "group", "records": [{"kind": 5, "text": "PCC=2|through the dialog"}, {"kind": 0, "text": "after the dialog"}]}
JSON
cat >"$work/cancel.json" <<'JSON'
{"layout": "group", "records": [{"kind": 5, "text": "cancelled"}, {"kind": 5, "text": "never asked"}]}
JSON
python3 "$src/scripts/make-job-container.py" "$work/confirm.bin" "$work/confirm.json"
python3 "$src/scripts/make-job-container.py" "$work/cancel.bin" "$work/cancel.json"
cat >"$work/script.json" <<JSON
{"answers": {"/confirm": {"body_file": "$work/confirm.bin"}, "/cancel": {"body_file": "$work/cancel.bin"}}}
JSON
webapp_start "$work" "$work/script.json" || fail "the web application did not start"
port=$WEBAPP_PORT
export TEMP=$work XDG_CONFIG_HOME=$work/config ZOVK_EXPECT_PRINTERS=capture,office

# run_with_dialog PATH MODE COPIES: zovk4 on the job, the driver on its dialog.
run_with_dialog() {
  "$binary" "quilloraiv:http://127.0.0.1:$port/$1" >"$work/$1.out" 2>&1 &
  local prog=$!
  python3 "$src/tests/gui/print_dialog_driver.py" zovk4 "$2" "$3" "$work/$1.listed" || { kill "$prog"; fail "driver ($2)"; }
  for _ in $(seq 1 1200); do kill -0 "$prog" 2>/dev/null || break; sleep 0.05; done
  if kill -0 "$prog" 2>/dev/null; then
    kill "$prog"
    fail "zovk4 still runs 60 s after the dialog closed ($2)"
  fi
  wait "$prog" || fail "zovk4 exited $? ($2): $(cat "$work/$1.out")"
  grep -q '"capture"' "$work/$1.listed" && grep -q '"office"' "$work/$1.listed" ||
    fail "the dialog did not list the sandbox printers: $(cat "$work/$1.listed")"
}

run_with_dialog cancel cancel 1
[ -z "$(lpstat -W all -o)" ] || fail "a cancelled dialog printed: $(lpstat -W all -o)"

run_with_dialog confirm print 3
for j in 1 2; do cupsbox_wait_job "$j" || fail "job $j did not finish"; done
out=$work/cups/out/capture
[ "$(cat "$out/job-1.bin")" = "through the dialog" ] || fail "job 1 holds $(cat "$out/job-1.bin")"
[ "$(cat "$out/job-1.copies")" = 2 ] || fail "job 1 has $(cat "$out/job-1.copies") copies, not the job's 2"
[ "$(cat "$out/job-2.bin")" = "after the dialog" ] || fail "job 2 holds $(cat "$out/job-2.bin")"
echo "print dialog road: ok"
