#!/bin/bash
# cupsbox.sh - a private cupsd for tests: its own config, spool, logs and socket under one
# short directory, nothing written outside it. Works as root (CI) and as a plain user.
#
# As a library (bash):
#   source tests/sandbox/cupsbox.sh
#   cupsbox_start [DIR]    # creates DIR (default: mktemp under /tmp), starts cupsd, waits until
#                          # ready, exports CUPS_SERVER, CUPS_SERVERROOT, HOME, LC_ALL, PATH; unsets
#                          # PRINTER and LPDEST. Not in a pipeline or $( ): CUPSBOX_PID would be lost.
#   cupsbox_add_capture_queue NAME   # raw queue; each job's bytes land in $CUPSBOX/out/NAME/job-<id>.bin
#   cupsbox_wait_job ID
#   cupsbox_stop [DIR]     # SIGTERM and wait; cupsd removes its socket and pid file
# As a command (the C++ fixture, which keeps cupsd as its own child):
#   cupsbox.sh prepare DIR        # writes the configuration
#   cupsbox.sh exec DIR           # becomes cupsd in the foreground on that configuration
# cupsd listens on DIR/cups.sock only: no TCP port to pick, race for or collide with.
#
# Traps: a socket path past ~107 bytes is ignored by cupsd (keep DIR short); "lpstat -r" exits 0
# even with no scheduler (compare its text); "file:" devices write nothing for raw jobs (hence the
# capture backend); lpoptions needs CUPS_SERVERROOT or it asks localhost:631 for PPDs.

# cupsbox_prepare DIR: the directory tree, the capture backend and the two config files.
cupsbox_prepare() {
  local D=$1 x
  mkdir -p "$D"/{etc/ppd,etc/ssl,spool/tmp,cache,run,log,out,home,serverbin/backend} || return 1
  # As root, filters run as lp and must reach files under $D (mktemp gives 0700).
  chmod 0755 "$D" "$D/out" "$D/home" || return 1
  for x in cgi-bin daemon driver monitor notifier filter; do ln -sfn "/usr/lib/cups/$x" "$D/serverbin/$x"; done
  [ -n "${CUPSBOX_FILTER_DIR:-}" ] && ln -sfn "$CUPSBOX_FILTER_DIR" "$D/serverbin/filter"
  # cupsd refuses a device URI whose scheme has no backend: offer the system's ones (socket, ipp, ...).
  # Debian keeps socket, lpd, usb, ... in backend-available until the "cups" package enables them.
  for x in /usr/lib/cups/backend-available/* /usr/lib/cups/backend/*; do
    [ -e "$x" ] && ln -sfn "$x" "$D/serverbin/backend/${x##*/}"
  done
  cat > "$D/serverbin/backend/capture" <<'BE'
#!/bin/sh
# device URI capture:/abs/dir -> each job's bytes in /abs/dir/job-<id>.bin (+ .copies, .options)
[ $# -eq 0 ] && { echo 'direct capture "Unknown" "Test capture backend"'; exit 0; }
dir=${DEVICE_URI#capture:}; out="$dir/job-$1"
if [ -n "$6" ]; then cat -- "$6"; else cat; fi > "$out.part" || exit 1
printf '%s\n' "$4" > "$out.copies"; printf '%s\n' "$5" > "$out.options"
chmod 0644 "$out.part" "$out.copies" "$out.options"; mv -f "$out.part" "$out.bin"
BE
  chmod 0700 "$D/serverbin/backend/capture"   # 0700 and owned by root: cupsd runs it as root

  local runas=""
  [ "$(id -u)" = 0 ] && runas=$'User lp\nGroup lp'
  cat > "$D/etc/cups-files.conf" <<CF
ServerRoot $D/etc
RequestRoot $D/spool
TempDir $D/spool/tmp
CacheDir $D/cache
StateDir $D/run
ServerBin $D/serverbin
DataDir /usr/share/cups
DocumentRoot /usr/share/cups/doc-root
ServerKeychain $D/etc/ssl
AccessLog $D/log/access_log
ErrorLog $D/log/error_log
PageLog $D/log/page_log
Printcap $D/run/printcap
FileDevice Yes
SystemGroup $(id -gn)
$runas
CF
  cat > "$D/etc/cupsd.conf" <<CD
LogLevel debug
MaxLogSize 0
Listen $D/cups.sock
ServerName localhost
Browsing No
BrowseLocalProtocols none
WebInterface No
DefaultAuthType None
DefaultEncryption Never
PreserveJobHistory Yes
PreserveJobFiles Yes
DirtyCleanInterval 0
MaxJobs 0
ErrorPolicy abort-job
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  JobPrivateAccess all
  JobPrivateValues none
  SubscriptionPrivateAccess all
  SubscriptionPrivateValues none
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CD
  : > "$D/etc/client.conf"
  /usr/sbin/cupsd -t -c "$D/etc/cupsd.conf" -s "$D/etc/cups-files.conf" >/dev/null 2>&1 || {
    echo "cupsbox: cupsd -t rejected the configuration in $D/etc" >&2; return 1; }
}

cupsbox_start() {
  [ -x /usr/sbin/cupsd ] || { echo "cupsbox: /usr/sbin/cupsd not installed" >&2; return 1; }
  CUPSBOX=${1:-$(mktemp -d /tmp/cupsbox.XXXXXX)}
  local D=$CUPSBOX
  cupsbox_prepare "$D" || return 1

  export CUPS_SERVER=$D/cups.sock
  export CUPS_SERVERROOT=$D/etc
  export HOME=$D/home
  export LC_ALL=C
  case ":$PATH:" in *:/usr/sbin:*) ;; *) export PATH=$PATH:/usr/sbin ;; esac
  unset PRINTER LPDEST

  cupsbox_exec "$D" >"$D/log/cupsd.out" 2>&1 &
  CUPSBOX_PID=$!
  for _ in $(seq 1 2400); do
    if [ -S "$D/cups.sock" ] && [ "$(lpstat -r 2>/dev/null)" = "scheduler is running" ]; then
      return 0
    fi
    kill -0 "$CUPSBOX_PID" 2>/dev/null || { echo "cupsbox: cupsd died" >&2; tail -20 "$D/log/error_log" >&2; return 1; }
    sleep 0.025
  done
  echo "cupsbox: not ready after 60 s" >&2; return 1
}

cupsbox_exec() {   # cupsbox_exec DIR: cupsd in the foreground (replaces the calling shell)
  exec /usr/sbin/cupsd -f -c "$1/etc/cupsd.conf" -s "$1/etc/cups-files.conf"
}

cupsbox_stop() {   # cupsbox_stop [DIR]; works from another shell too (uses DIR/run/cupsd.pid)
  local D=${1:-${CUPSBOX:-}} pid=${CUPSBOX_PID:-} rc=0
  [ -z "$pid" ] && [ -n "$D" ] && [ -r "$D/run/cupsd.pid" ] && pid=$(cat "$D/run/cupsd.pid")
  [ -n "$pid" ] || return 0
  kill -TERM "$pid" 2>/dev/null || { unset CUPSBOX_PID; return 0; }
  if [ "$pid" = "${CUPSBOX_PID:-}" ]; then
    wait "$pid" 2>/dev/null; rc=$?
  else
    for _ in $(seq 1 400); do
      [ -e "$D/run/cupsd.pid" ] || break
      sleep 0.025
    done
  fi
  unset CUPSBOX_PID
  return $rc
}

# cupsbox_add_capture_queue NAME: a raw queue whose every job is captured byte for byte.
cupsbox_add_capture_queue() {
  mkdir -p "$CUPSBOX/out/$1" && chmod 0755 "$CUPSBOX/out/$1" &&
    lpadmin -p "$1" -E -v "capture:$CUPSBOX/out/$1" 2>/dev/null
}

# cupsbox_wait_job N: wait until job N is completed, aborted or canceled.
cupsbox_wait_job() {
  local j=$1 s
  for _ in $(seq 1 1200); do
    s=$(lpstat -W completed -o 2>/dev/null | awk -v id="$j" '{n=$1; sub(/.*-/,"",n)} n==id {print "done"}')
    [ -n "$s" ] && return 0
    sleep 0.05
  done
  return 1
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  case "${1:-}" in
    prepare) [ $# -eq 2 ] || { echo "usage: $0 prepare DIR" >&2; exit 2; }; cupsbox_prepare "$2" ;;
    exec) [ $# -eq 2 ] || { echo "usage: $0 exec DIR" >&2; exit 2; }; cupsbox_exec "$2" ;;
    *) echo "usage: source $0, or: $0 prepare|exec DIR" >&2; exit 2 ;;
  esac
fi
