#!/usr/bin/env bash
# CPU time polyview takes while paused and untouched: 5 seconds under a
# virtual X server, as a share of one core. A paused viewer should sleep in
# its event wait. Needs Xvfb and xdotool. Run after
# `cmake --workflow --preset release`.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$root/build/release/driver
seconds=${1:-5}
work=$(mktemp -d)
xvfb=
viewer=
finish() {
  if [ -n "$viewer" ]; then kill "$viewer"; wait "$viewer" || true; fi
  if [ -n "$xvfb" ]; then kill "$xvfb"; wait "$xvfb" || true; fi
  rm -rf "$work"
}
trap finish EXIT
cp -r "$root/examples/race/." "$work/"
cd "$work"

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3> display 2> /dev/null &
xvfb=$!
while [ ! -s display ]; do sleep 0.05; done
export DISPLAY=":$(head -n1 display)"

"$bin/polyview" --paused --size 1280x960 race1 scenery1.lib scenery2.lib &
viewer=$!
until xdotool search --onlyvisible --pid "$viewer" > /dev/null 2>&1; do sleep 0.05; done
sleep 1  # past the first picture

ticks() { awk '{ print $14 + $15 }' "/proc/$viewer/stat"; }
hz=$(getconf CLK_TCK)
before=$(ticks)
start=$(date +%s.%N)
sleep "$seconds"
after=$(ticks)
end=$(date +%s.%N)
awk -v t=$((after - before)) -v hz="$hz" -v s="$start" -v e="$end" \
  'BEGIN { printf "paused polyview: %.2f s of CPU in %.2f s, %.2f%% of one core\n", t / hz, e - s, 100 * t / hz / (e - s) }'
