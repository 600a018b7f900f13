# Shared pieces of the print benchmarks; source it after setting $root and $work.
# bench_start_cups: a private cupsd whose default queue "queue" is stopped (jobs stay queued, no
# backend runs). bench_start_webapp: the local web application serving $work/script.json, or the
# containers described by $work/NAME.json for the names given ($port),
# and the client environment (no stored proxy, job files under $work, no display).
source "$root/tests/sandbox/webapp.sh"
source "$root/tests/sandbox/cupsbox.sh"

bench_cleanup() {
  webapp_stop
  cupsbox_stop "$work/cups" || true
  rm -rf "$work"
}

bench_start_cups() {
  cupsbox_start "$work/cups" >/dev/null
  cupsbox_add_capture_queue queue
  cupsdisable queue
  lpadmin -d queue
}

bench_start_webapp() {  # bench_start_webapp [NAME...]: serves $work/NAME.json as /NAME, else script.json
  if [ $# -gt 0 ]; then
    webapp_serve_containers "$work" "$@"
  else
    webapp_start "$work" "$work/script.json"
  fi
  port=$WEBAPP_PORT
  export XDG_CONFIG_HOME=$work/config  # no proxy from the user's settings
  export TEMP=$work/jobfiles
  mkdir -p "$TEMP"
  unset DISPLAY
}

median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR + 1) / 2)]}'; }
jobs_now() { lpstat -o queue | wc -l; }
