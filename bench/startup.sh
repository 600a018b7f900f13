#!/bin/bash
# Start-to-exit time of zovk4 against a do-nothing C++ program that loads the same shared
# libraries. Prints the medians and their ratios (goal: at most 2x).
#
#   bench/startup.sh [BUILD_DIR]        (default: build; needs hyperfine)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
zovk4="$build/zovk4"
runs=${STARTUP_RUNS:-300}
[ -x "$zovk4" ] || { echo "no $zovk4: build first" >&2; exit 1; }
command -v hyperfine >/dev/null || { echo "hyperfine is missing" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Debian links with --as-needed: the baseline takes zovk4's NEEDED list explicitly, without it.
libs=$(readelf -d "$zovk4" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
link_args=()
for lib in $libs; do link_args+=("-l:$lib"); done
g++ -O2 "$root/bench/baseline/noop.cpp" -o "$work/noop" -Wl,--no-as-needed "${link_args[@]}"

loaded() { env -u LD_PRELOAD ldd "$1" | awk '{print $1}' | sort; }
if ! diff <(loaded "$zovk4") <(loaded "$work/noop") >"$work/ldd.diff"; then
  echo "the baseline does not load the same libraries as zovk4:" >&2
  cat "$work/ldd.diff" >&2
  exit 1
fi
echo "shared libraries loaded by both: $(loaded "$zovk4" | wc -l)"

home="$work/home"
mkdir -p "$home/.config"
settings="$home/.config/Quillora for Linux/zovk4.config"
export HOME="$home"
unset XDG_CONFIG_HOME DISPLAY WAYLAND_DISPLAY

hyperfine -N --style none --warmup 20 --runs "$runs" --export-json "$work/times.json" \
  -n baseline "$work/noop" \
  -n no-arguments "$zovk4" \
  -n proxy-switch-unchanged "$zovk4 -proxyHost:proxy.example.test" \
  -n proxy-switch-rewrite --prepare "rm -f '$settings'" "$zovk4 -proxyHost:proxy.example.test" \
  >/dev/null 2>"$work/hyperfine.err" || { cat "$work/hyperfine.err" >&2; exit 1; }

python3 - "$work/times.json" <<'PY'
import json, statistics, sys
results = {r["command"]: statistics.median(r["times"]) for r in json.load(open(sys.argv[1]))["results"]}
base = results["baseline"]
print("%-26s %10s %8s" % ("start to exit", "median", "ratio"))
for name, t in results.items():
    print("%-26s %8.2fms %7.2fx" % (name, t * 1000, t / base))
PY
