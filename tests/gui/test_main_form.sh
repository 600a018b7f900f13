#!/bin/bash
# The main window's toolkit form, checked inside a private X session.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$(bash "$here/../sandbox/xsession.sh" "$ZOVK_BUILD_DIR/tests/zovk_unit_tests" --gtest_filter='GtkMainForm.*' 2>&1)
status=$?
echo "$out" | grep -v 'dbus-daemon\|SpiRegistry'
[ "$status" -eq 77 ] && exit 77
[ "$status" -eq 0 ] || exit 1
# A skip would mean the session gave no display.
echo "$out" | grep -q '^\[  PASSED  \] 1 test' && ! echo "$out" | grep -q 'SKIPPED' || exit 1
