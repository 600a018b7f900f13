# Shared pieces of the print benchmarks; source it after setting $root, then call bench_setup.
# bench_setup [BUILD_DIR]: $build, $zovk4 (which must be built), $work (removed at exit) and the
# private cupsd of bench_start_cups. bench_peak_kb URL: the median peak memory of three runs.
# bench_compare LABEL URL OTHER: zovk4 on URL against the shell command OTHER, in pairs.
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

bench_setup() {
  build=${1:-$root/build}
  [[ $build = /* ]] || build=$PWD/$build
  zovk4=$build/zovk4
  [ -x "$zovk4" ] || { echo "build $zovk4 first (cmake --build $build)" >&2; exit 1; }
  work=$(mktemp -d /tmp/zbench.XXXXXX)
  trap bench_cleanup EXIT
  bench_start_cups
}

bench_peak_kb() {  # bench_peak_kb URL: each run starts with an empty $TEMP and an empty queue
  local peaks=()
  for _ in 1 2 3; do
    rm -rf "${TEMP:?}"/*
    peaks+=("$(/usr/bin/time -f %M "$zovk4" "quilloraiv:$1" 2>&1 >/dev/null | tail -1)")
    cancel -a queue
  done
  printf '%s\n' "${peaks[@]}" | median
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

ms() { awk -v n="$1" 'BEGIN {printf "%.1f", n / 1e6}'; }

# bench_compare LABEL URL OTHER: alternating pairs of zovk4 and OTHER (a shell line); medians and ratio.
bench_compare() {
  local label=$1 url=$2 other=$3 ratios=() ours=() theirs=() t0 t1 t2 before queued
  before=$(jobs_now)
  for i in $(seq 0 "$runs"); do
    t0=$(date +%s%N); "$zovk4" "quilloraiv:$url"; t1=$(date +%s%N)
    bash -c "$other"; t2=$(date +%s%N)
    [ "$i" = 0 ] && continue  # warm-up pair
    ours+=("$((t1 - t0))"); theirs+=("$((t2 - t1))")
    ratios+=("$(awk -v o="$((t1 - t0))" -v c="$((t2 - t1))" 'BEGIN {print o / c}')")
  done
  queued=$(( $(jobs_now) - before ))
  [ "$queued" = $((2 * (runs + 1))) ] || { echo "expected $((2 * (runs + 1))) queued jobs, found $queued" >&2; exit 1; }
  echo "$label ($runs pairs): zovk4 $(ms "$(printf '%s\n' "${ours[@]}" | median)") ms," \
    "other $(ms "$(printf '%s\n' "${theirs[@]}" | median)") ms," \
    "ratio $(printf '%s\n' "${ratios[@]}" | median | awk '{printf "%.2f", $1}')x"
}
