#!/usr/bin/env bash
# Whole-process timings of polysnap on the example car, each next to its
# floor measured in the same run:
#   320x200   against polysnap_small_floor (reads the two input files, writes
#             a file of the picture's size under a temporary name and
#             renames it over the output), with /bin/true for start-up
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

# Mean of the last command over the mean of the first, from hyperfine's CSV.
ratio() {
  awk -F, 'NR == 2 { base = $2 } NR > 1 { last = $2 } END { printf "%.3f\n", last / base }' "$1"
}

"$bin/driver/polysnap" car.3sh 1 320 200
bytes=$(stat -c %s car.tga)
hyperfine -N --warmup 50 --runs 1000 --export-markdown small.md --export-csv small.csv \
  "$bin/bench/polysnap_small_floor car.3sh $bytes floor.tga" "/bin/true" "$bin/driver/polysnap car.3sh 1 320 200"
hyperfine -N --warmup 3 --runs 20 --export-markdown large.md --export-csv large.csv \
  "$bin/bench/polysnap_floor 4096 2560 floor.out" "$bin/driver/polysnap car.3sh 1 4096 2560"
cat small.md large.md
echo "320x200: polysnap / small floor = $(ratio small.csv)"
echo "4096x2560: polysnap / large floor = $(ratio large.csv)"
