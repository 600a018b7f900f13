#!/bin/bash
# Printer description of 50 sandbox queues as a ratio to its 100 "lpoptions" runs made one after another.
#   bench/inventory.sh [BUILD_DIR] [ROUNDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
rounds=${2:-15}
[ -x "$build/bench/bench_inventory" ] || { echo "build first: $build/bench/bench_inventory missing" >&2; exit 1; }
source "$root/tests/sandbox/cupsbox.sh"
cupsbox_start >/dev/null || exit 1
trap 'cupsbox_stop; rm -rf "$CUPSBOX"' EXIT
# Half PPD queues (options, trays, papers), half raw queues; one stopped, one on the network.
for i in $(seq -w 1 25); do
  lpadmin -p "ppd$i" -E -v "file:///dev/null" -P "$root/tests/fixtures/testprn.ppd" 2>/dev/null
  lpadmin -p "raw$i" -E -v "file:///dev/null"
done
lpadmin -p raw01 -v socket://127.0.0.1:9
cupsdisable ppd02
lpadmin -d ppd01
"$build/bench/bench_inventory" "$rounds"
