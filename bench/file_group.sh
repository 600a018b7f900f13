#!/bin/bash
# File group benchmark: the local web application serves a job container holding one ZIP group,
# zovk4 downloads it, unpacks it and hands every file to "lpr" on a private cupsd whose queue is
# stopped (jobs stay queued, no backend runs while we measure).
#  1. A group of 1,000 files of 1 KB: process start to all 1,000 jobs queued, beside
#     `curl` + `unzip` + one `lpr` per file in the same run (runs alternate; medians).
#  2. A group with one 500 MB entry: peak resident memory of zovk4 as a multiple of the container.
#     Goal: <= 1.2 x container + 30 MB.
#
#   bench/file_group.sh [BUILD_DIR]      (default: build; RUNS=n, default 3)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/bench/lib.sh"
runs=${RUNS:-3}

bench_setup "$@"

python3 - "$work" <<'PY'
import io, json, os, struct, sys, zipfile
work = sys.argv[1]
def container(path, zip_path):
    size = os.path.getsize(zip_path)
    content_len = 7 + size
    with open(path, "wb") as f, open(zip_path, "rb") as z:
        f.write(b"cpj\x02" + struct.pack("<ii", content_len, content_len + 1) + b"zovPFG:")
        while True:
            piece = z.read(1 << 20)
            if not piece:
                break
            f.write(piece)
        f.write(b"\x00")  # kind 0: the default printer
line = bytes(range(32, 127)) + b"\n"
small = (line * 11)[:1024]
with zipfile.ZipFile(os.path.join(work, "small.zip"), "w", zipfile.ZIP_DEFLATED) as z:
    for i in range(1000):
        z.writestr("f%04d.txt" % i, small)
container(os.path.join(work, "small.bin"), os.path.join(work, "small.zip"))
with zipfile.ZipFile(os.path.join(work, "big.zip"), "w", zipfile.ZIP_STORED, allowZip64=True) as z:
    with z.open(zipfile.ZipInfo("big.pdf"), "w", force_zip64=True) as dst:
        block = os.urandom(1 << 20)
        for _ in range(500):
            dst.write(block)
container(os.path.join(work, "big.bin"), os.path.join(work, "big.zip"))
os.remove(os.path.join(work, "big.zip"))
json.dump({"answers": {"/small": {"body_file": os.path.join(work, "small.bin")},
                       "/big": {"body_file": os.path.join(work, "big.bin")}}},
          open(os.path.join(work, "script.json"), "w"))
PY

bench_start_webapp
ms() { awk -v n="$1" 'BEGIN {printf "%.0f", n / 1e6}'; }

# 1. 1,000 small files: time to all queued.
url="http://127.0.0.1:$port/small"
ours=(); theirs=()
for _ in $(seq "$runs"); do
  rm -rf "${TEMP:?}"/*
  before=$(jobs_now)
  t0=$(date +%s%N); "$zovk4" "quilloraiv:$url"; t1=$(date +%s%N)
  [ $(( $(jobs_now) - before )) = 1000 ] || { echo "zovk4 did not queue 1000 jobs" >&2; exit 1; }
  rm -rf "$work/by-hand"; mkdir "$work/by-hand"
  t2=$(date +%s%N)
  curl -s -o "$work/by-hand/c" "$url"
  tail -c +20 "$work/by-hand/c" | head -c -1 > "$work/by-hand/g.zip"
  unzip -q "$work/by-hand/g.zip" -d "$work/by-hand/d"
  for f in "$work/by-hand/d"/*; do lpr -#1 -Pqueue "$f"; done
  t3=$(date +%s%N)
  ours+=("$((t1 - t0))"); theirs+=("$((t3 - t2))")
  cancel -a queue
done
o=$(printf '%s\n' "${ours[@]}" | median); c=$(printf '%s\n' "${theirs[@]}" | median)
echo "group of 1,000 files of 1 KB, start to all queued ($runs runs): zovk4 $(ms "$o") ms" \
  "($(awk -v n="$o" 'BEGIN {printf "%.2f", n / 1e9}') ms a file), curl + unzip + lpr per file $(ms "$c") ms," \
  "ratio $(awk -v o="$o" -v c="$c" 'BEGIN {printf "%.2f", o / c}')x"

# 2. One 500 MB entry: peak memory.
url="http://127.0.0.1:$port/big"
size=$(stat -c %s "$work/big.bin")
peak_kb=$(bench_peak_kb "$url")
awk -v kb="$peak_kb" -v size="$size" 'BEGIN {
  mb = kb / 1024; c = size / 1048576
  printf "group with one 500 MB entry (container %.0f MB): peak resident memory %.1f MB = %.2f x the container (goal <= 1.2 x + 30 MB = %.0f MB)\n",
    c, mb, kb * 1024 / size, 1.2 * c + 30 }'
