#!/bin/bash
# Runs one command on a private X display inside its own D-Bus session, then stops everything
# it started.
#
#   tests/sandbox/xsession.sh COMMAND [ARGS...]
#
# - Xvfb picks a free display itself (-displayfd), so several sessions can run side by side.
# - The command runs under dbus-run-session with DISPLAY set and no inherited session bus, so
#   GTK's accessibility bridge talks to this session's AT-SPI bus (activated on first use) and
#   never autolaunches a bus that would outlive the test. NO_AT_BRIDGE is removed so GTK
#   programs stay readable through AT-SPI; GDK_GL=disable skips the slow GLX probe.
# - Everything started here runs in one process group that is killed when the command ends,
#   when this script is interrupted, or on a timeout (XSESSION_TIMEOUT seconds, default 240).
# - The exit status is the command's; 77 when Xvfb or dbus-run-session is missing outside CI
#   (under CI=true a missing tool is a failure, status 1).
set -uo pipefail

if [ $# -eq 0 ]; then
  echo "usage: $0 COMMAND [ARGS...]" >&2
  exit 2
fi

for tool in Xvfb dbus-run-session; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    if [ "${CI:-}" = "true" ]; then
      echo "xsession: $tool is missing" >&2
      exit 1
    fi
    echo "SKIP: $tool is missing (install the packages of scripts/deps.txt)" >&2
    exit 77
  fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/xsession.XXXXXX")
xvfb_pid=""
cmd_pgid=""

cleanup() {
  if [ -n "$cmd_pgid" ]; then
    kill -TERM -- "-$cmd_pgid" 2>/dev/null
    for _ in 1 2 3 4 5 6 7 8 9 10; do
      kill -0 -- "-$cmd_pgid" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL -- "-$cmd_pgid" 2>/dev/null
  fi
  if [ -n "$xvfb_pid" ]; then
    kill -TERM "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

# -displayfd writes the display number once the server accepts connections.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" \
  >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
display=""
for _ in $(seq 1 1200); do
  if grep -q . "$work/display" 2>/dev/null && [ "$(tail -c 1 "$work/display" | od -An -c | tr -d ' ')" = '\n' ]; then
    display=$(tr -d '\n' <"$work/display")
    break
  fi
  if ! kill -0 "$xvfb_pid" 2>/dev/null; then
    break
  fi
  sleep 0.05
done
if [ -z "$display" ]; then
  echo "xsession: Xvfb did not start" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi

# Job control gives the command its own process group, which cleanup kills as a whole.
set -m
env -u DBUS_SESSION_BUS_ADDRESS -u NO_AT_BRIDGE -u AT_SPI_BUS -u WAYLAND_DISPLAY \
  DISPLAY=":$display" GDK_BACKEND=x11 GDK_GL=disable XSESSION_DISPLAY=":$display" \
  timeout --foreground -k 5 "${XSESSION_TIMEOUT:-240}" dbus-run-session -- "$@" &
cmd_pgid=$!
set +m
wait "$cmd_pgid"
status=$?
exit "$status"
