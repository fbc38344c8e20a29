#!/usr/bin/env bash
# polyview's present against the present floor, and the whole iteration
# against render_frame alone, under SDL's dummy driver and its X11 driver on
# a virtual X server of the script's own (as users run polyview). Prints the
# medians of 5 repetitions and their ratios. Needs Xvfb and jq. Run after
# `cmake --workflow --preset release`.
#   polyview_present.sh [BUILD_DIR]
# The X server and the benchmarks share one CPU (the last this process may
# use, or POLYSNAP_BENCH_CPU): a client waiting for the server to finish
# each present then takes turns with it. Left to the scheduler, the same
# present takes one time or nearly twice it from run to run, as the two land
# near each other or not.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
work=$(mktemp -d)
xvfb=
finish() {
  if [ -n "$xvfb" ]; then kill "$xvfb"; wait "$xvfb" || true; fi
  rm -rf "$work"
}
trap finish EXIT
cpu=${POLYSNAP_BENCH_CPU:-$(taskset -pc $$ | sed 's/.*: //; s/.*[,-]//')}

taskset -c "$cpu" Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3> "$work/display" 2> /dev/null &
xvfb=$!
while [ ! -s "$work/display" ]; do sleep 0.05; done
export DISPLAY=":$(head -n1 "$work/display")"

for driver in dummy x11; do
  SDL_VIDEODRIVER=$driver taskset -c "$cpu" "$build/bench/polyview_iteration" --benchmark_filter='Present|RenderFrameAlone|ViewerIteration' \
    --benchmark_repetitions=5 --benchmark_report_aggregates_only=true --benchmark_format=json > "$work/$driver.json"
  us() { jq -r --arg n "$1" '.benchmarks[] | select(.name == $n + "/real_time_median") | .real_time' "$work/$driver.json"; }
  present=$(us BM_Present)
  floor=$(us BM_PresentFloor)
  alone=$(SDL_VIDEODRIVER=$driver taskset -c "$cpu" "$build/bench/present_floor" | sed 's/.*: \([0-9.]*\) us.*/\1/')
  awk -v d="$driver" -v p="$present" -v f="$floor" -v a="$alone" \
    'BEGIN { printf "%-5s present %.1f us, floor %.1f us in process (%.2fx), %.1f us as a program of its own (%.2fx)\n", d, p, f, p / f, a, p / a }'
  for view in follow free; do
    awk -v d="$driver" -v v="$view" -v i="$(us "BM_ViewerIteration/$view")" -v r="$(us "BM_RenderFrameAlone/$view")" \
      'BEGIN { printf "%-5s %-6s iteration %.1f us, render_frame alone %.1f us (%.2fx)\n", d, v, i, r, i / r }'
  done
done
