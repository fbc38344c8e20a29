#!/usr/bin/env bash
# polyscene --frames over the example race with one worker and with more,
# whole processes, in alternating rounds so a change in the machine's load
# falls on every count alike. Prints each count's best and mean time over
# ROUNDS rounds (default 3), the ratio of one worker's best time to each
# count's best, the cores this process may use and the load average before
# and after. The gain needs that many free cores: compare the load with the
# cores.
# The default camera; OPTIONS adds polyscene options, e.g. OPTIONS="--follow 1".
# Run after `cmake --workflow --preset release`.
#   FRAMES=0:199 SIZE=1920x1080 JOBS="1 2 4 8" ROUNDS=3 bash bench/polyscene_jobs.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$root/build/release/driver/polyscene
frames=${FRAMES:-0:199}
size=${SIZE:-1920x1080}
jobs=${JOBS:-1 2 4 8}
rounds=${ROUNDS:-3}
read -r -a options <<<"${OPTIONS:-}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$root/examples/race"

echo "polyscene --frames $frames --size $size ${OPTIONS:-}, $rounds rounds; usable cores: $(nproc)"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
declare -A best total
for ((round = 1; round <= rounds; ++round)); do
  for j in $jobs; do
    rm -rf "$work/out" && mkdir "$work/out"
    start=$(date +%s.%N)
    "$bin" --frames "$frames" --size "$size" "${options[@]}" -j "$j" -o "$work/out/f.tga" race1 scenery1.lib scenery2.lib
    end=$(date +%s.%N)
    t=$(echo "$end - $start" | bc -l)
    total[$j]=$(echo "${total[$j]:-0} + $t" | bc -l)
    if [[ -z "${best[$j]:-}" ]] || (( $(echo "$t < ${best[$j]}" | bc -l) )); then best[$j]=$t; fi
  done
done
echo "load average after:  $(cut -d' ' -f1-3 /proc/loadavg)"
first=${jobs%% *}
for j in $jobs; do
  printf -- "-j %-3s best %7.3f s  mean %7.3f s  %5.2fx of -j %s\n" "$j" "${best[$j]}" \
    "$(echo "${total[$j]} / $rounds" | bc -l)" "$(echo "${best[$first]} / ${best[$j]}" | bc -l)" "$first"
done
