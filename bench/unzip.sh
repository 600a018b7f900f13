#!/bin/bash
# ZIP extraction benchmark.
#  1. A 1,000-entry archive (1 KB each) unpacked into an empty directory: bench_unzip
#     (ExtractZipArchive) as a ratio to `unzip -q ARCHIVE -d DIR`, both timed as whole processes,
#     pairs alternating in the same run; the median of the pairs' ratios. Goal: <= 1.1x.
#  2. One 500 MB entry: peak resident memory of bench_unzip, which must stream (no whole entry
#     in memory).
#
#   bench/unzip.sh [BUILD_DIR]      (default: build; RUNS=n pairs, default 21)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
[[ $build = /* ]] || build=$PWD/$build
program=$build/bench/bench_unzip
[ -x "$program" ] || { echo "build $program first (cmake --build $build)" >&2; exit 1; }
command -v unzip >/dev/null || { echo "unzip is not installed (scripts/install-deps)" >&2; exit 1; }
runs=${RUNS:-21}
big=$((500 * 1000 * 1000))

work=$(mktemp -d /tmp/zovk-bench-unzip.XXXXXX)
trap 'rm -rf "$work"' EXIT

python3 - "$work" "$big" <<'PY'
import os, sys, zipfile
work, big = sys.argv[1], int(sys.argv[2])
with zipfile.ZipFile(os.path.join(work, "many.zip"), "w", zipfile.ZIP_DEFLATED) as z:
    for i in range(1000):
        z.writestr("file%04d.txt" % i, (("entry %d " % i) * 200).encode()[:1024])
piece = bytes(range(256)) * 4096
with zipfile.ZipFile(os.path.join(work, "big.zip"), "w", zipfile.ZIP_DEFLATED, compresslevel=1) as z:
    with z.open("big.bin", "w", force_zip64=True) as f:
        left = big
        while left:
            n = min(left, len(piece)); f.write(piece[:n]); left -= n
PY

median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR + 1) / 2)]}'; }

ours=(); theirs=(); ratios=(); inner=()
for i in $(seq 0 "$runs"); do
  rm -rf "$work/ours" "$work/theirs"
  mkdir "$work/ours" "$work/theirs"
  t0=$(date +%s%N); line=$("$program" "$work/many.zip" "$work/ours"); t1=$(date +%s%N)
  unzip -q "$work/many.zip" -d "$work/theirs"; t2=$(date +%s%N)
  [ "$i" = 0 ] && continue  # warm-up pair
  ours+=("$((t1 - t0))"); theirs+=("$((t2 - t1))")
  inner+=("$(sed -E 's/^extract_ns=([0-9]+).*/\1/' <<<"$line")")
  ratios+=("$(awk -v o="$((t1 - t0))" -v c="$((t2 - t1))" 'BEGIN {print o / c}')")
done
diff -r "$work/ours" "$work/theirs" >/dev/null || { echo "the two extractions differ" >&2; exit 1; }
o=$(printf '%s\n' "${ours[@]}" | median)
c=$(printf '%s\n' "${theirs[@]}" | median)
e=$(printf '%s\n' "${inner[@]}" | median)
r=$(printf '%s\n' "${ratios[@]}" | median)
awk -v o="$o" -v c="$c" -v e="$e" -v r="$r" -v n="$runs" 'BEGIN {
  printf "1,000 x 1 KB entries: ExtractZipArchive process %.1f ms (extraction alone %.1f ms) vs unzip -q %.1f ms (medians of %d); ratio %.2fx (median of paired runs; goal <= 1.10x)\n", o / 1e6, e / 1e6, c / 1e6, n, r
}'

rm -rf "$work/ours" "$work/theirs"
line=$("$program" "$work/big.zip" "$work/ours")
size=$(stat -c %s "$work/ours/big.bin")
[ "$size" = "$big" ] || { echo "unpacked $size bytes, expected $big" >&2; exit 1; }
awk -v line="$line" -v size="$size" 'BEGIN {
  split(line, f, /[ =]/); ns = f[2]; base = f[4]; peak = f[6]
  printf "one %.0f MB entry: peak RSS %.1f MB (%.1f MB before the extraction; %.2f%% of the entry), %.2f s\n", size / 1e6, peak / 1024, base / 1024, peak * 1024 * 100 / size, ns / 1e9
}'
