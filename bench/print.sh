#!/bin/bash
# Print benchmark on the main road: the local web application serves a job container, zovk4
# downloads it and queues its raw data in a private cupsd (its default queue is stopped, so jobs
# stay queued and no backend runs while we measure).
#  1. A 1 KB raw job: process start to job queued, as a ratio to
#     `curl -s -o f URL && lpr -o raw f` in the same run (pairs alternate; median of the ratios).
#     Goal: <= 1.1x.
#  2. A 100 MB raw job: peak resident memory of zovk4 as a multiple of the job size.
#     Goal: <= 1.2 x size + 30 MB.
#
#   bench/print.sh [BUILD_DIR]      (default: build; RUNS=n pairs, default 21)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/bench/lib.sh"
runs=${RUNS:-21}
big=$((100 * 1024 * 1024))

bench_setup "$@"

python3 - "$work" "$big" <<'PY'
import json, os, sys
work, big = sys.argv[1], int(sys.argv[2])
small = "PCC=1|" + "".join(chr(c) for c in range(32, 127)) * 11
json.dump({"records": [{"text": small[:1024]}]}, open(os.path.join(work, "small.json"), "w"))
json.dump({"records": [{"fill": big}]}, open(os.path.join(work, "big.json"), "w"))
PY
bench_start_webapp small big

# 1. Small job: time to queued.
url="http://127.0.0.1:$port/small"
bench_compare "1 KB raw job, start to queued vs curl + lpr (goal <= 1.1x)" "$url" \
  "curl -s -o '$work/f' '$url' && lpr -o raw '$work/f'"

# 2. Big job: peak memory.
url="http://127.0.0.1:$port/big"
peak_kb=$(bench_peak_kb "$url")
awk -v kb="$peak_kb" -v size="$big" 'BEGIN {
  mb = kb / 1024; job = size / 1048576
  printf "100 MB raw job: peak resident memory %.1f MB = %.2f x the job size (goal <= 1.2 x + 30 MB = %.0f MB)\n",
    mb, kb * 1024 / size, 1.2 * job + 30 }'
