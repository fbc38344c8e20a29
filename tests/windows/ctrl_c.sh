#!/usr/bin/env bash
# Ctrl+C during a large write ends the program and leaves no temporary
# file: Wine hands SIGINT to the program's console handler as Ctrl+C. The
# program never ends by itself, so ending at all is Ctrl+C's doing.
# Usage: ctrl_c.sh TEST_PLATFORM_EXE
set -euo pipefail
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
POLYSNAP_CTRL_C_TARGET="$(winepath -w "$scratch/large.tga" 2>/dev/null)" \
  wine "$1" --gtest_also_run_disabled_tests --gtest_filter=WindowsCtrlC.DISABLED_WritesUntilInterrupted \
  >"$scratch/out" 2>&1 </dev/null &
pid=$!
for _ in $(seq 200); do
  [ -n "$(find "$scratch" -name '.large.tga.*' -size +8M)" ] && break
  sleep 0.05
done
[ -n "$(find "$scratch" -name '.large.tga.*')" ] || { echo "FAILED: no temporary file appeared"; cat "$scratch/out"; kill $pid; exit 1; }
kill -INT $pid
status=0
wait $pid || status=$?
left=$(find "$scratch" -name '.large.tga.*')
[ -z "$left" ] || { echo "FAILED: left $left"; exit 1; }
[ ! -e "$scratch/large.tga" ] || { echo "FAILED: large.tga was written"; exit 1; }
echo "interrupted (status $status), no temporary file left"
