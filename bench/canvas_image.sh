#!/bin/bash
# Image printing benchmark on the real printer object: a 12-megapixel JPEG fitted on a page of a
# private cupsd queue (stopped, so jobs stay queued and no backend runs while we measure).
#  1. Document size: the PDF the queue received as a multiple of the JPEG's size. Goal: <= 1.1x
#     (the JPEG is embedded as it is, not re-encoded).
#  2. Process start to job queued, as a ratio to `img2pdf photo.jpg -o f.pdf && lpr f.pdf` in the
#     same run (pairs alternate; median of the ratios). Goal: <= 1.0x.
# The program measured is bench_canvas_image (the printer object and the drawing module, as
# image printing uses them), not zovk4 on a job container.
#
#   bench/canvas_image.sh [BUILD_DIR]      (default: build; RUNS=n pairs, default 11)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
[[ $build = /* ]] || build=$PWD/$build
prog=$build/bench/bench_canvas_image
[ -x "$prog" ] || { echo "build $prog first (cmake --build $build)" >&2; exit 1; }
command -v img2pdf >/dev/null || { echo "img2pdf is missing (apt-get install img2pdf)" >&2; exit 1; }
runs=${RUNS:-11}

work=$(mktemp -d /tmp/zcimg.XXXXXX)
cleanup() {
  cupsbox_stop "$work/cups" || true
  rm -rf "$work"
}
trap cleanup EXIT
source "$root/tests/sandbox/cupsbox.sh"
cupsbox_start "$work/cups" >/dev/null
cupsbox_add_capture_queue queue >/dev/null 2>&1
cupsdisable queue
lpadmin -d queue

photo=$work/photo.jpg
"$prog" --make-jpeg "$photo" 4000 3000
jpeg_size=$(stat -c %s "$photo")

last_spool() { ls "$work"/cups/spool/d*-001 | sort | tail -1; }
now_ns() { date +%s%N; }

"$prog" "$photo"
doc_size=$(stat -c %s "$(last_spool)")
printf 'JPEG %d x %d: %d bytes; document queued: %d bytes; ratio %.3f (goal <= 1.1)\n' 4000 3000 \
  "$jpeg_size" "$doc_size" "$(echo "$doc_size / $jpeg_size" | bc -l)"
img2pdf "$photo" -o "$work/ref.pdf"
printf 'img2pdf for comparison: %d bytes\n' "$(stat -c %s "$work/ref.pdf")"

ratios=()
ours_all=()
ref_all=()
for ((i = 0; i < runs; i++)); do
  t0=$(now_ns)
  "$prog" "$photo"
  t1=$(now_ns)
  img2pdf "$photo" -o "$work/ref.pdf" && lpr "$work/ref.pdf"
  t2=$(now_ns)
  ours=$(((t1 - t0) / 1000000))
  ref=$(((t2 - t1) / 1000000))
  ours_all+=("$ours")
  ref_all+=("$ref")
  ratios+=("$(echo "$ours / $ref" | bc -l)")
done
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print a[int((NR + 1) / 2)]}'; }
printf 'start to queued: ours median %d ms, img2pdf + lpr median %d ms; median ratio %.2f (goal <= 1.0), %d pairs\n' \
  "$(median "${ours_all[@]}")" "$(median "${ref_all[@]}")" "$(median "${ratios[@]}")" "$runs"
