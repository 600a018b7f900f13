# The recording web application for shell scripts (demo, benchmarks, window tests).
#   source tests/sandbox/webapp.sh
#   webapp_start DIR ANSWERS.json   # ports file and log in DIR; sets WEBAPP_PID and WEBAPP_PORT (http)
#   webapp_serve_containers DIR NAME...  # DIR/NAME.json (make-job-container.py's input) becomes the
#                                   # container DIR/NAME.bin answered at /NAME; then webapp_start
#   webapp_stop                     # stops it (safe to call twice)
# Do not call webapp_start in a pipeline or $( ): WEBAPP_PID would be lost.

webapp_start() {
  local dir=$1 answers=$2 here
  here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
  rm -f "$dir/ports"
  python3 "$here/webapp.py" --ports-file "$dir/ports" --script "$answers" >"$dir/webapp.log" 2>&1 &
  WEBAPP_PID=$!
  # Ready once the ports file is there; a busy machine may take a while, a dead server none.
  for _ in $(seq 1 1200); do
    [ -s "$dir/ports" ] && break
    kill -0 "$WEBAPP_PID" 2>/dev/null || break
    sleep 0.05
  done
  WEBAPP_PORT=$(awk '$1 == "http" {print $2}' "$dir/ports" 2>/dev/null)
  if [ -z "$WEBAPP_PORT" ]; then
    echo "the web application did not start" >&2
    cat "$dir/webapp.log" >&2
    return 1
  fi
}

webapp_serve_containers() {
  local dir=$1 here name sep=""
  shift
  here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
  {
    printf '{"answers": {'
    for name in "$@"; do
      python3 "$here/../../scripts/make-job-container.py" "$dir/$name.bin" "$dir/$name.json" || return 1
      printf '%s"/%s": {"body_file": "%s"}' "$sep" "$name" "$dir/$name.bin"
      sep=", "
    done
    printf '}}\n'
  } >"$dir/script.json"
  webapp_start "$dir" "$dir/script.json"
}

webapp_stop() {
  [ -n "${WEBAPP_PID:-}" ] || return 0
  kill "$WEBAPP_PID" 2>/dev/null
  wait "$WEBAPP_PID" 2>/dev/null || true
  unset WEBAPP_PID
}
