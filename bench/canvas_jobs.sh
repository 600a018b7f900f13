#!/bin/bash
# Canvas job benchmark on the main road: the local web application serves a single-file job,
# zovk4 downloads it, lays it out on the printer canvas and queues the PDF in a private cupsd
# (its queue is stopped, so jobs stay queued and no backend runs while we measure).
#  1. A 10,000-line .wtxt job (justified, 10 pt): process start to job queued, as a ratio to
#     `paps` of the same text + `lpr` of its output in the same run (pairs alternate; median of
#     the ratios). Goal: <= 1.0x. Also zovk4's peak resident memory.
#  2. A 12-megapixel JPEG fitted on a page: the document handed to CUPS as a multiple of the
#     JPEG's size (goal <= 1.1x), and start to queued against `img2pdf` + `lpr` (goal <= 1.0x).
#
#   bench/canvas_jobs.sh [BUILD_DIR]      (default: build; RUNS=n pairs, default 7)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/bench/lib.sh"
for tool in paps img2pdf convert pdfinfo; do
  command -v "$tool" >/dev/null || { echo "missing $tool (scripts/install-deps)" >&2; exit 1; }
done
runs=${RUNS:-7}

bench_setup "$@"

# The inputs: a text, the same text as a .wtxt job, a 4000 x 3000 JPEG; one container for each.
python3 - "$work" <<'PY'
import json, random, sys
work = sys.argv[1]
rnd = random.Random(7)
words = ["print", "job", "quill", "paper", "margin", "line", "justified", "canvas", "tray", "queue",
         "document", "letter", "a", "of", "the", "and", "to", "zovk", "text", "page", "font"]
lines = []
for _ in range(10000):
    n, line = rnd.randint(60, 110), []
    while sum(len(w) + 1 for w in line) < n:
        line.append(rnd.choice(words))
    lines.append(" ".join(line))
text = "\n".join(lines) + "\n"
open(f"{work}/text.txt", "w").write(text)
open(f"{work}/bench.wtxt", "w").write("0|3|DejaVu Sans|10|0|0|0|0|#000000|1|1|1|1\n" + text)
for name, path in (("text", "bench.wtxt"), ("photo", "photo.jpg")):
    json.dump({"layout": "single", "records": [{"kind": 0, "prefix": f"zovPF:{path}|", "file": f"{work}/{path}"}]},
              open(f"{work}/{name}.json", "w"))
PY
convert -seed 1 -size 4000x3000 plasma:fractal -quality 90 "$work/photo.jpg"
bench_start_webapp text photo

spooled() { ls "$work"/cups/spool/d*-001 | sort | tail -1; }
peak_mb() {  # peak resident memory of one zovk4 run on URL, median of three
  local peaks=()
  for _ in 1 2 3; do peaks+=("$(/usr/bin/time -f %M "$zovk4" "quilloraiv:$1" 2>&1 >/dev/null | tail -1)"); done
  printf '%s\n' "${peaks[@]}" | median | awk '{printf "%.1f", $1 / 1024}'
}

# 1. Text.
bench_compare "10,000-line .wtxt, start to queued vs paps + lpr (goal <= 1.0x)" "http://127.0.0.1:$port/text" \
  "paps --font='DejaVu Sans 10' '$work/text.txt' >'$work/text.ps' && lpr '$work/text.ps'"
echo "10,000-line .wtxt: peak resident memory $(peak_mb "http://127.0.0.1:$port/text") MB" \
  "(text $(stat -c %s "$work/text.txt") bytes, $(pdfinfo "$(spooled)" | awk '/^Pages/ {print $2}') pages)"

# 2. Photo.
"$zovk4" "quilloraiv:http://127.0.0.1:$port/photo"
awk -v d="$(stat -c %s "$(spooled)")" -v j="$(stat -c %s "$work/photo.jpg")" 'BEGIN {
  printf "12-megapixel JPEG: document handed to CUPS %d bytes = %.3f x the JPEG (%d bytes) (goal <= 1.1x)\n", d, d / j, j }'
bench_compare "12-megapixel JPEG, start to queued vs img2pdf + lpr (goal <= 1.0x)" "http://127.0.0.1:$port/photo" \
  "img2pdf '$work/photo.jpg' -o '$work/photo.pdf' && lpr '$work/photo.pdf'"
echo "12-megapixel JPEG: peak resident memory $(peak_mb "http://127.0.0.1:$port/photo") MB"
