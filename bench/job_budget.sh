#!/bin/bash
# The run's budget against what a page can send (the local web application serves the containers;
# zovk4 runs without a display, so the refusal goes to standard error and the run ends there).
#  1. One group of 100,000 empty entries: process start to exit, refused before anything is
#     unpacked. Goal: under 2 s.
#  2. Six ZIP bombs of 1000 MiB of zeros each (about 1 MB apiece) in one container: the disk left in
#     the temporary directory after the run. Goal: at most 1 GiB (the first bomb fits the budget and
#     stays, as job files do; the second is refused and removed).
#
#   bench/job_budget.sh [BUILD_DIR]      (default: build; RUNS=n, default 3)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/bench/lib.sh"
runs=${RUNS:-3}

bench_setup "$@"

python3 - "$work" <<'PY'
import json, os, sys, zipfile
work = sys.argv[1]
many = os.path.join(work, "many.zip")
with zipfile.ZipFile(many, "w", zipfile.ZIP_STORED) as z:
    for i in range(100000):
        z.writestr("e%06d.txt" % i, b"")
# "PFC=0": the unpacked file prints nothing, so only the unpacking is measured.
bomb = os.path.join(work, "bomb.zip")
info = zipfile.ZipInfo("zerosPFC=0.bin")
info.compress_type = zipfile.ZIP_DEFLATED
with zipfile.ZipFile(bomb, "w", compresslevel=9) as z:
    with z.open(info, "w", force_zip64=True) as dst:
        block = bytes(1 << 20)
        for _ in range(1000):
            dst.write(block)
group = lambda path: {"kind": 0, "prefix": "zovPFG:", "file": path}
json.dump({"layout": "single", "records": [group(many)]}, open(os.path.join(work, "many.json"), "w"))
json.dump({"layout": "group", "records": [group(bomb)] * 6}, open(os.path.join(work, "bombs.json"), "w"))
PY

bench_start_webapp many bombs

# 1. 100,000 entries.
times=()
for _ in $(seq "$runs"); do
  rm -rf "${TEMP:?}"/*
  t0=$(date +%s%N)
  "$zovk4" "quilloraiv:http://127.0.0.1:$port/many" 2>"$work/many.err" || true
  t1=$(date +%s%N)
  grep -q "holds more files than the limit" "$work/many.err" || { cat "$work/many.err" >&2; exit 1; }
  [ "$(find "$TEMP" -type f | wc -l)" = 1 ] || { echo "entries were left behind" >&2; exit 1; }
  times+=("$((t1 - t0))")
done
t=$(printf '%s\n' "${times[@]}" | median)
echo "group of 100,000 empty entries ($(stat -c %s "$work/many.bin") byte container), start to refused ($runs runs):" \
  "$(awk -v n="$t" 'BEGIN {printf "%.0f ms (goal < 2000 ms, %.2f of it)", n / 1e6, n / 2e9}')"

# 2. Six bombs.
rm -rf "${TEMP:?}"/*
t0=$(date +%s%N)
"$zovk4" "quilloraiv:http://127.0.0.1:$port/bombs" 2>"$work/bombs.err" || true
t1=$(date +%s%N)
grep -q "unpacks past the limit" "$work/bombs.err" || { cat "$work/bombs.err" >&2; exit 1; }
left=$(du -sb "$TEMP" | cut -f1)
awk -v left="$left" -v size="$(stat -c %s "$work/bombs.bin")" -v ns="$((t1 - t0))" 'BEGIN {
  printf "six ZIP bombs of 1000 MiB each in one %.1f MB container: %.0f MiB left in the temporary directory (goal <= 1024 MiB, %.2f of it), run took %.1f s\n",
    size / 1e6, left / 1048576, left / 1073741824, ns / 1e9 }'
