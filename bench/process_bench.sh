#!/usr/bin/env bash
# Whole-process timings of polysnap on the example car, each next to its
# floor measured in the same run:
#   320x200   against /bin/true (process start-up is the limit)
#   4096x2560 against a program that only fills the picture and writes an
#             eighth of it
# Needs hyperfine. Run after `cmake --workflow --preset release`.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$root/build/release
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$root/examples/car.3sh" "$root/examples/defmat.txt" "$work/"
cd "$work"
hyperfine -N --warmup 20 --runs 300 --export-markdown small.md \
  "/bin/true" "$bin/driver/polysnap car.3sh 1 320 200"
hyperfine -N --warmup 3 --runs 20 --export-markdown large.md \
  "$bin/bench/polysnap_floor 4096 2560 floor.out" "$bin/driver/polysnap car.3sh 1 4096 2560"
cat small.md large.md
