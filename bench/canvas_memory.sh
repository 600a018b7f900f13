#!/bin/bash
# Peak resident memory of zovk4 printing canvas jobs on the main road (the local web application
# serves a single-file job, zovk4 downloads it and queues the PDF in a private cupsd whose queue
# is stopped), each beside its goal:
#  1. Text jobs: one line a page, 1 and 2 million pages; one word without blanks, 20 and 40 MB.
#     Goal: at most 1.2 x (container + text file) + 64 MB, the same for the doubled input.
#  2. Pictures: a 16000 x 16000 JPEG (goal: its file size + 64 MB); 16384 x 16383 PNGs, opaque
#     and with alpha, just under the 1 GiB decoded limit (goal: 1.2 x their 32-bit pixels + 64 MB;
#     any picture the limits allow: 1.5 GB, shown with the largest BMP gdk-pixbuf may decode).
#
#   bench/canvas_memory.sh [BUILD_DIR]      (default: build; ONLY=text|pictures for one half,
#                                           TEXTS="word20 ..." for some of the text jobs)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/bench/lib.sh"
bench_setup "$@"
maker=$build/bench/bench_canvas_image
[ -x "$maker" ] || { echo "build $maker first" >&2; exit 1; }

# inputs NAME FILE: the container for NAME serves FILE as a single-file job.
container() {
  python3 - "$work" "$1" "$2" <<'PY'
import json, sys
work, name, path = sys.argv[1:]
json.dump({"layout": "single", "records": [{"kind": 0, "prefix": f"zovPF:{path}|", "file": f"{work}/{path}"}]},
          open(f"{work}/{name}.json", "w"))
PY
}

python3 - "$work" <<'PY'
import sys, zlib, struct
work = sys.argv[1]
# 72 pt lines between margins 0.5 inch apart: one line a page.
head = "0|0|DejaVu Sans|72|0|0|0|0|#000000|1|5|1|5.5\n"
for n, name in ((1000000, "pages1m"), (2000000, "pages2m")):
    with open(f"{work}/{name}.wtxt", "w") as f:
        f.write(head)
        f.write("x\n" * n)
for mb, name in ((20, "word20"), (40, "word40")):
    with open(f"{work}/{name}.wtxt", "w") as f:
        f.write("0|0|DejaVu Sans|10|0|0|0|0|#000000|1|1|1|1\n")
        f.write("m" * (mb << 20) + "\n")
# 16384 x 16383 PNGs with a gradient, written row by row: RGB, and RGBA (a transparency mask too).
w, h = 16384, 16383
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
for name, colour_type, pixel in (("big.png", 2, lambda y: bytes([y * 255 // h, 128, 200])),
                                 ("big-alpha.png", 6, lambda y: bytes([y * 255 // h, 128, 200, 64 + y % 192]))):
    with open(f"{work}/{name}", "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, colour_type, 0, 0, 0)))
        z = zlib.compressobj(1)
        out = bytearray()
        for y in range(h):
            out += z.compress(b"\x00" + pixel(y) * w)
            if len(out) > 1 << 20:
                f.write(chunk(b"IDAT", bytes(out)))
                out = bytearray()
        out += z.flush()
        f.write(chunk(b"IDAT", bytes(out)) + chunk(b"IEND", b""))
# The largest BMP gdk-pixbuf may decode (512 MiB of 32-bit pixels): 11585 x 11585, 24 bits.
bw = bh = 11585
row = (bw * 3 + 3) // 4 * 4
with open(f"{work}/big.bmp", "wb") as f:
    f.write(b"BM" + struct.pack("<IHHI", 54 + row * bh, 0, 0, 54))
    f.write(struct.pack("<IiiHHIIiiII", 40, bw, bh, 1, 24, 0, row * bh, 2835, 2835, 0, 0))
    for y in range(bh):
        f.write((bytes([200, 128, y * 255 // bh]) * bw).ljust(row, b"\0"))
PY
"$maker" --make-jpeg "$work/big.jpg" 16000 16000
for name in pages1m pages2m word20 word40; do container "$name" "$name.wtxt"; done
container jpeg big.jpg
container png big.png
container png-alpha big-alpha.png
container bmp big.bmp
bench_start_webapp pages1m pages2m word20 word40 jpeg png png-alpha bmp

mb() { awk -v k="$1" 'BEGIN {printf "%.0f", k / 1024}'; }
size_mb() { awk -v b="$(stat -c %s "$1")" 'BEGIN {printf "%.1f", b / 1048576}'; }
peak() {  # one run: peak resident memory in KiB, and pages queued
  rm -rf "${TEMP:?}"/*
  local kb
  kb=$(/usr/bin/time -f %M "$zovk4" "quilloraiv:http://127.0.0.1:$port/$1" 2>&1 >/dev/null | tail -1)
  echo "$kb"
}
pages() {  # pages of the last job, over all its documents (a long one is several PDFs)
  local job total=0 n=0 f
  job=$(ls "$work"/cups/spool/d*-001 | sort | tail -1)
  for f in "${job%-001}"-*; do
    total=$((total + $(pdfinfo "$f" | awk '/^Pages/ {print $2}'))) n=$((n + 1))
  done
  echo "$total pages in $n PDF(s)"
}

if [ "${ONLY:-text}" = text ] || [ -z "${ONLY:-}" ]; then
  for name in ${TEXTS:-pages1m pages2m word20 word40}; do
    file=$work/$name.wtxt
    kb=$(peak "$name")
    # The container holds the file; the program holds both at once.
    goal=$(awk -v b="$(stat -c %s "$file")" 'BEGIN {printf "%.0f", 1.2 * 2 * b / 1048576 + 64}')
    echo "$name: text $(size_mb "$file") MB, $(pages): peak $(mb "$kb") MB (goal <= $goal MB)"
    cancel -a queue
  done
fi
if [ "${ONLY:-pictures}" = pictures ] || [ -z "${ONLY:-}" ]; then
  kb=$(peak jpeg)
  echo "JPEG 16000 x 16000, $(size_mb "$work/big.jpg") MB: peak $(mb "$kb") MB" \
    "(goal <= $(awk -v b="$(stat -c %s "$work/big.jpg")" 'BEGIN {printf "%.0f", b / 1048576 + 64}') MB)"
  cancel -a queue
  for name in png png-alpha; do
    file=$work/big${name#png}.png
    kb=$(peak "$name")
    echo "PNG 16384 x 16383${name#png}, $(size_mb "$file") MB: peak $(mb "$kb") MB" \
      "(goal <= $(awk 'BEGIN {printf "%.0f", 1.2 * 16384 * 16383 * 4 / 1048576 + 64}') MB; any picture <= 1536 MB)"
    cancel -a queue
  done
  kb=$(peak bmp)
  echo "BMP 11585 x 11585 (the largest decoded by gdk-pixbuf), $(size_mb "$work/big.bmp") MB: peak $(mb "$kb") MB" \
    "(any picture <= 1536 MB)"
  cancel -a queue
fi
