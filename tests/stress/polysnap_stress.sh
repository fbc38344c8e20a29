#!/usr/bin/env bash
# Runs polysnap over sizes from 1x1 to 8192x8192 and the odd ones, over
# every paint job argument from 0 to 255 and negative ones, on the example
# car and on every file of the fuzz corpora, and checks that each run ends
# with a clear status: 0 and a whole picture of the expected size, or 1 with
# one line saying why and no picture. Built with the sanitizers, a report
# of theirs fails the run.
#
#   bash tests/stress/polysnap_stress.sh BIN_DIR [JOBS]
#
# BIN_DIR is a build directory (the one holding driver/ and tools/);
# JOBS runs that many cases at once (default: the number of cores).
set -euo pipefail
src=$(cd "$(dirname "$0")/../.." && pwd)
bin=$(cd "$1" && pwd)
jobs=${2:-$(nproc)}
polysnap=$bin/driver/polysnap
tga_info=$bin/tools/tga_info
[ -x "$polysnap" ] && [ -x "$tga_info" ] || { echo "no polysnap or tga_info under $bin" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/inputs"
cp "$src/examples/car.3sh" "$work/inputs/example_car.3sh"
n=0
for f in "$src"/fuzz/corpus/*/*; do
  [ -f "$f" ] || continue
  n=$((n + 1))
  cp "$f" "$work/inputs/corpus_$(basename "$(dirname "$f")")_$(basename "$f").3sh"
done
cp "$src/examples/defmat.txt" "$work/defmat.txt"

# What the command line makes of a size argument: its low 16 bits, signed.
low16() {
  local v=$(($1 & 0xFFFF))
  ((v >= 32768)) && v=$((v - 65536))
  echo "$v"
}

# The expected outcome of "polysnap FILE A B C" for decimal arguments:
# WxH for a picture of that size, "fail" for a size below 1.
expect() {
  local p=$(low16 "${1:-0}") w=$(low16 "${2:-0}") h=$(low16 "${3:-0}")
  if ((p > 16)); then
    h=$w
    w=$p
  fi
  ((w == 0)) && w=320
  ((h == 0)) && h=200
  if ((w < 1 || h < 1)); then echo fail; else echo "${w}x${h}"; fi
}

paint_jobs=$(seq 0 255)
paint_jobs+=" -1 -2 -15 -16 -17 -128 -255 -256 -257 -32768 -65536 32767 65535 65536 70000"
sizes="1:1 1:200 320:1 1:8192 8192:1 2:2 3:7 17:200 320:200 641:479 1023:767 1920:1080
4096:2560 8192:8192 0:0 0:5 5:0 -1:-1 -320:200 320:-200 70000:70000 70000:1 1:70000
32767:1 1:32767 65535:65535 65536:65536 -65535:3"

cases=$work/cases
{
  # Every size on the example car, with a paint job given and with none.
  for s in $sizes; do
    w=${s%:*} h=${s#*:}
    printf '%s\texample_car.3sh\t3 %s %s\n' "$(expect 3 "$w" "$h")" "$w" "$h"
    if ((w > 16)); then printf '%s\texample_car.3sh\t%s %s\n' "$(expect "$w" "$h")" "$w" "$h"; fi
  done
  # Every paint job on every input; the corpus
  # files are mostly not cars, so they may also fail to load.
  for f in "$work"/inputs/*; do
    name=$(basename "$f")
    mark=
    [ "$name" = example_car.3sh ] || mark='?'
    for p in $paint_jobs; do
      # The default size once, on the car; small pictures for the rest.
      [ -n "$mark" ] || printf '%s\t%s\t%s\n' "$(expect "$p")" "$name" "$p"
      printf '%s%s\t%s\t%s 9 7\n' "$(expect "$p" 9 7)" "$mark" "$name" "$p"
    done
    printf '%s%s\t%s\t1 1 1\n' "$(expect 1 1 1)" "$mark" "$name"
    printf '%s%s\t%s\t1 1 300\n' "$(expect 1 1 300)" "$mark" "$name"
    printf '%s%s\t%s\t1 -4 -4\n' fail "$mark" "$name"
  done
  # Arguments that are not decimal numbers.
  printf '%s\texample_car.3sh\t3 &H140 &O310\n' 320x200
  printf '%s\texample_car.3sh\t3 &B101 &h8\n' 5x8
  printf '%s\texample_car.3sh\t3 &Q12 12abc\n' 320x12
  printf '%s\texample_car.3sh\t+2 -0 +9\n' 320x9
} >"$cases"

# "WIDTH HEIGHT BYTES" of a whole picture. The engine reads up to 8192 on
# a side; wider files the writer makes are read by Pillow.
read_picture() {
  local w=${2%x*} h=${2#*x}
  if ((w <= 8192 && h <= 8192)); then
    "$tga_info" "$1" 2>&1
  else
    /usr/bin/python3 -c 'import sys
from PIL import Image
im = Image.open(sys.argv[1]); im.load()
print(im.size[0], im.size[1], len(im.getbands()))' "$1" 2>&1
  fi
}

run_case() {
  local line=$1
  local expected=${line%%$'\t'*}
  local rest=${line#*$'\t'}
  local file=${rest%%$'\t'*}
  local args=${rest#*$'\t'}
  local may_fail=0
  if [ "${expected%\?}" != "$expected" ]; then
    may_fail=1
    expected=${expected%\?}
  fi
  local dir
  dir=$(mktemp -d "$work/run.XXXXXX")
  cp "$work/inputs/$file" "$work/defmat.txt" "$dir/"
  local status=0
  # shellcheck disable=SC2086
  (cd "$dir" && exec "$polysnap" "$file" $args >out.txt 2>err.txt) || status=$?
  local out=$dir/${file%.*}.tga
  local problem=
  if grep -qE 'ERROR: AddressSanitizer|runtime error|LeakSanitizer|SUMMARY: ' "$dir/err.txt"; then
    problem="sanitizer report: $(grep -m1 -E 'ERROR|runtime error' "$dir/err.txt")"
  elif [ "$status" = 0 ]; then
    local got
    if [ "$expected" = fail ]; then
      problem="status 0 where a failure was expected"
    elif ! got=$(read_picture "$out" "$expected"); then
      problem="status 0 but the picture does not read: $got"
    elif [ "$got" != "${expected/x/ } 4" ]; then
      problem="picture is $got, expected $expected"
    elif grep -qv '^polysnap: warning: ' "$dir/err.txt"; then
      # A success says nothing but its one-line warnings.
      problem="status 0 with a message: $(head -c 200 "$dir/err.txt")"
    fi
  elif [ "$status" = 1 ]; then
    if [ -e "$out" ]; then
      problem="status 1 but a picture was left"
    elif [ "$(wc -l <"$dir/err.txt")" != 1 ] || ! grep -q '^polysnap: ' "$dir/err.txt"; then
      problem="status 1 without one line saying why: $(head -c 200 "$dir/err.txt")"
    elif [ "$expected" != fail ] && [ "$may_fail" = 0 ]; then
      problem="status 1 where $expected was expected: $(cat "$dir/err.txt")"
    fi
  else
    problem="status $status: $(head -c 300 "$dir/err.txt")"
  fi
  rm -rf "$dir"
  if [ -n "$problem" ]; then
    printf 'FAIL polysnap %s %s: %s\n' "$file" "$args" "$problem"
  else
    printf 'ok\n'
  fi
}
export -f run_case read_picture
export work polysnap tga_info
# A sanitizer report ends the process with a status of its own.
export ASAN_OPTIONS=${ASAN_OPTIONS:-exitcode=86:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:exitcode=87:print_stacktrace=1}

# Inputs and outputs it must refuse at once, whatever the build: status 1,
# one line saying why, no picture, nothing it was pointed at changed.
refusals=(
  "mkfifo in.3sh|in.3sh"
  "mkdir in.3sh|in.3sh"
  "truncate -s 100G in.3sh|in.3sh"
  "cp car.3sh in.3sh && mkfifo in.tga|in.3sh 1 32 20"
  "cp car.3sh in.3sh && ln -s defmat.txt in.tga|in.3sh 1 32 20"
  "cp car.3sh in.3sh && ln -s in.3sh in.tga|in.3sh 1 32 20"
  "cp car.3sh in.3sh && ln -s planted/x in.tga|in.3sh 1 32 20"
  "cp car.3sh in.3sh && mkdir in.tga|in.3sh 1 32 20"
  "cp car.3sh in.3sh && echo old > in.tga && ulimit -f 20|in.3sh 1 2048 2048"
)
refusal_failures=0
for r in "${refusals[@]}"; do
  set_up=${r%%|*} args=${r#*|}
  dir=$(mktemp -d "$work/refuse.XXXXXX")
  cp "$work/inputs/example_car.3sh" "$dir/car.3sh"
  cp "$work/defmat.txt" "$dir/"
  before=$(sha256sum "$dir/defmat.txt" "$dir/car.3sh")
  status=0
  # shellcheck disable=SC2086
  (cd "$dir" && eval "$set_up" && exec timeout -k 5 30 "$polysnap" $args >out.txt 2>err.txt) || status=$?
  problem=
  lines=$(cat "$dir/err.txt" "$dir/out.txt" | grep -c . || true)
  if [ "$status" != 1 ]; then
    problem="status $status"
  elif [ "$lines" != 1 ] || ! grep -qE '^polysnap: |^Could not open file' "$dir/err.txt" "$dir/out.txt"; then
    problem="not one line saying why: $(cat "$dir/err.txt" "$dir/out.txt" | head -c 200)"
  elif [ "$before" != "$(sha256sum "$dir/defmat.txt" "$dir/car.3sh")" ]; then
    problem="an input was changed"
  elif [ -n "$(find "$dir" -name '.*.??????' -o -name 'planted')" ]; then
    problem="left a file behind"
  fi
  rm -rf "$dir"
  if [ -n "$problem" ]; then
    printf 'FAIL polysnap refusal (%s) %s: %s\n' "$set_up" "$args" "$problem" >&2
    refusal_failures=$((refusal_failures + 1))
  fi
done
echo "polysnap stress: $(( ${#refusals[@]} - refusal_failures )) of ${#refusals[@]} refusals clear"
[ "$refusal_failures" = 0 ] || exit 1

total=$(wc -l <"$cases")
echo "polysnap stress: $total runs over the example car and $n corpus files, $jobs at a time"
results=$work/results
xargs -d '\n' -P "$jobs" -n 1 bash -c 'run_case "$1"' _ <"$cases" >"$results"
failures=$(grep -c '^FAIL' "$results" || true)
passed=$(grep -c '^ok$' "$results" || true)
echo "polysnap stress: $passed of $total runs ended clearly"
if [ "$failures" != 0 ] || [ "$passed" != "$total" ]; then
  grep '^FAIL' "$results" | head -n 40 >&2
  exit 1
fi
