#!/usr/bin/env bash
# Whole-process timings of polysnap on the example car, each next to its
# floor measured in the same run:
#   320x200   against polysnap_small_floor (reads the two input files, writes
#             a file of the picture's size under a temporary name and
#             renames it over the output), with /bin/true for start-up and
#             the floor that also makes, fills and reads a 320x200 picture;
#             and polysnap, a static PIE, against the same program linked
#             static without PIE (polysnap_no_pie): what keeping address-space
#             randomisation costs
#   4096x2560 against a program that only fills the picture and writes an
#             eighth of it
# The small runs are measured in ROUNDS rounds of RUNS runs per command
# (default 10 x 100), so that a change in the machine's load during the
# measurement falls on every command alike; the ratio is that of the means
# over all rounds, the spread that of the rounds' means.
# Needs hyperfine. Run after `cmake --workflow --preset release`. On a busy
# machine, `chrt -f 50 taskset -c 3 bash bench/process_bench.sh` (as root)
# keeps other work off the CPU the runs take.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$root/build/release
rounds=${ROUNDS:-10}
runs=${RUNS:-100}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$root/examples/car.3sh" "$root/examples/defmat.txt" "$work/"
cd "$work"

"$bin/driver/polysnap" car.3sh 1 320 200
bytes=$(stat -c %s car.tga)
small=(
  "$bin/bench/polysnap_small_floor car.3sh $bytes floor.tga"
  "/bin/true"
  "$bin/bench/polysnap_small_floor car.3sh $bytes picture.tga 320 200"
  "$bin/driver/polysnap car.3sh 1 320 200"
  "$bin/bench/polysnap_no_pie car.3sh 1 320 200"
)
for ((r = 1; r <= rounds; ++r)); do
  hyperfine -N --warmup 20 --runs "$runs" --style none --export-csv "small$r.csv" "${small[@]}" >/dev/null
done
# Per command: mean over the rounds, spread of the rounds' means, mean
# spread within a round, and the ratio of its mean to the floor's.
awk -F, 'FNR > 1 {
    i = FNR - 1; name[i] = $1; n[i]++; s[i] += $2; ss[i] += $2 * $2; within[i] += $3
  }
  END {
    for (i = 1; i in name; ++i) {
      m = s[i] / n[i]; sd = sqrt(ss[i] / n[i] - m * m)
      printf "%9.1f us  rounds +- %6.1f  runs +- %7.1f  x%.3f floor  x%.3f floor with picture  %s\n",
        m * 1e6, sd * 1e6, within[i] / n[i] * 1e6, m / (s[1] / n[1]), m / (s[3] / n[3]), name[i]
    }
  }' small*.csv
# The PIE's cost: the ratio of the means, and its spread over the rounds.
awk -F, 'FNR == 5 { pie[FILENAME] = $2 } FNR == 6 { plain[FILENAME] = $2 }
  END {
    for (f in pie) { r = pie[f] / plain[f]; n++; s += r; ss += r * r; a += pie[f]; b += plain[f] }
    printf "320x200: static PIE / static without PIE = %.3f (rounds +- %.3f)\n", a / b, sqrt(ss / n - (s / n) ^ 2)
  }' small*.csv

hyperfine -N --warmup 3 --runs 20 --export-markdown large.md --export-csv large.csv \
  "$bin/bench/polysnap_floor 4096 2560 floor.out" "$bin/driver/polysnap car.3sh 1 4096 2560"
cat large.md
awk -F, 'NR == 2 { base = $2 } NR > 1 { last = $2 } END { printf "4096x2560: polysnap / large floor = %.3f\n", last / base }' large.csv
