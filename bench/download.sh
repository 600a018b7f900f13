#!/bin/bash
# Print download benchmark: a 100 MB job container (one record, then a group of 10,000 records)
# from the local recording web application. For each: peak resident memory of the download as a
# multiple of the container size, and its time as a ratio to `curl -s -o FILE URL` in the same run.
# Goals: memory <= 1.2 x size + 30 MB, time <= 1.2 x curl's.
#
#   bench/download.sh [BUILD_DIR]      (default: build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
[[ $build = /* ]] || build=$PWD/$build
program=$build/bench/bench_download
[ -x "$program" ] || { echo "build $program first (cmake --build $build)" >&2; exit 1; }
runs=${RUNS:-9}  # runs alternate with curl's; the ratio is the median of each pair's ratio
size=$((100 * 1024 * 1024))

work=$(mktemp -d /tmp/zovk-bench-download.XXXXXX)
source "$root/tests/sandbox/webapp.sh"
cleanup() {
  webapp_stop
  rm -rf "$work"
}
trap cleanup EXIT

# One record filling `size` bytes, then a group of 10,000 records filling the same size.
python3 - "$work" "$size" <<'PY'
import json, os, sys
work, size = sys.argv[1], int(sys.argv[2])
count = 10000
json.dump({"layout": "single", "records": [{"fill": size - 13}]}, open(os.path.join(work, "single.json"), "w"))
json.dump({"layout": "group", "records": [{"fill": (size - 9) // count - 9}] * count},
          open(os.path.join(work, "group.json"), "w"))
PY
webapp_serve_containers "$work" single group
port=$WEBAPP_PORT

# No proxy from the user's settings.
export XDG_CONFIG_HOME=$work/config

median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR + 1) / 2)]}'; }

for kind in single group; do
  url="http://127.0.0.1:$port/$kind"
  curl_times=()
  ours=()
  ratios=()
  rss=()
  for _ in $(seq 1 "$runs"); do
    start=$(date +%s%N)
    curl -s -o "$work/curl.out" "$url"
    end=$(date +%s%N)
    curl_times+=("$((end - start))")
    rm -f "$work/curl.out"
    start=$(date +%s%N)
    line=$("$program" "$url")
    end=$(date +%s%N)
    ours+=("$((end - start))")
    ratios+=("$(awk -v o="${ours[-1]}" -v c="${curl_times[-1]}" 'BEGIN {print o / c}')")
    rss+=("$(sed -E 's/.*peak_rss_kb=([0-9]+).*/\1/' <<<"$line")")
    base_kb=$(sed -E 's/.*baseline_rss_kb=([0-9]+).*/\1/' <<<"$line")
    records=$(sed -E 's/^records=([0-9]+).*/\1/' <<<"$line")
  done
  c=$(printf '%s\n' "${curl_times[@]}" | median)
  o=$(printf '%s\n' "${ours[@]}" | median)
  r=$(printf '%s\n' "${ratios[@]}" | median)
  peak_kb=$(printf '%s\n' "${rss[@]}" | sort -g | tail -1)
  awk -v kind="$kind" -v records="$records" -v c="$c" -v o="$o" -v r="$r" -v kb="$peak_kb" -v base="$base_kb" -v size="$size" 'BEGIN {
    mb = 1024 * 1024; peak = kb * 1024; c /= 1e9; o /= 1e9
    printf "%-6s %5d records: time %.3f s vs curl %.3f s (medians), ratio %.2fx (median of paired runs; goal <= 1.20x); ", kind, records, o, c, r
    printf "peak RSS %.1f MB = %.2fx of %.0f MB (goal <= %.1f MB = 1.2x + 30 MB; %.1f MB before the download)\n", peak / mb, peak / size, size / mb, (1.2 * size + 30 * mb) / mb, base / 1024
  }'
done
