#!/bin/bash
# Peak resident memory of a response body that gzip inflates: ~1 MB on the wire decoding to just
# under the 1 GiB body limit (kept), and to 2 GiB (stopped at the limit). Goal: peak RSS <= 1.1x
# of the 1 GiB limit; the body is never held twice while it grows.
#
#   bench/body_memory.sh [BUILD_DIR]      (default: build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
[[ $build = /* ]] || build=$PWD/$build
program=$build/bench/bench_body_memory
[ -x "$program" ] || { echo "build $program first (cmake --build $build)" >&2; exit 1; }

work=$(mktemp -d /tmp/zovk-bench-body.XXXXXX)
source "$root/tests/sandbox/webapp.sh"
cleanup() {
  webapp_stop
  rm -rf "$work"
}
trap cleanup EXIT

mib=$((1024 * 1024))
head -c $((1023 * mib)) /dev/zero | gzip -9 >"$work/under.gz"
head -c $((2048 * mib)) /dev/zero | gzip -9 >"$work/over.gz"
python3 - "$work" <<'PY'
import json, os, sys
work = sys.argv[1]
enc = [["Content-Encoding", "gzip"]]
json.dump({"answers": {"/under": {"body_file": os.path.join(work, "under.gz"), "headers": enc},
                       "/over": {"body_file": os.path.join(work, "over.gz"), "headers": enc}}},
          open(os.path.join(work, "script.json"), "w"))
PY
webapp_start "$work" "$work/script.json"
export XDG_CONFIG_HOME=$work/config

for kind in under over; do
  wire=$(stat -c %s "$work/$kind.gz")
  line=$("$program" "http://127.0.0.1:$WEBAPP_PORT/$kind")
  awk -v kind="$kind" -v wire="$wire" -v line="$line" 'BEGIN {
    match(line, /body_bytes=[0-9]+/); body = substr(line, RSTART + 11, RLENGTH - 11)
    match(line, /peak_rss_kb=[0-9]+/); kb = substr(line, RSTART + 12, RLENGTH - 12)
    match(line, /outcome=.*/); outcome = substr(line, RSTART + 8)
    gib = 1024 * 1024 * 1024
    printf "%-5s %.1f MB on the wire, body kept %.3f GiB, peak RSS %.3f GiB = %.2fx of the 1 GiB limit (goal <= 1.10x); %s\n",
      kind, wire / 1e6, body / gib, kb * 1024 / gib, kb * 1024 / gib, outcome
  }'
done
