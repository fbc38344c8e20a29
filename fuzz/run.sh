#!/usr/bin/env bash
# Runs the libFuzzer targets built by the "fuzz" preset for SECONDS each
# (default 60), each from a scratch copy of its seed corpus, and prints one
# summary line per target: executions, coverage (edges and features) and the
# corpus it grew to; a target with a fuzz/<corpus>.dict fuzzes with that
# dictionary. Names limit the run to those targets (fuzz_ left off).
#   bash fuzz/run.sh [SECONDS] [NAME...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
work=fuzz/corpus-work
shopt -s nullglob
targets=()
if [ $# -gt 0 ]; then
  for name in "$@"; do targets+=("build/fuzz/fuzz/fuzz_$name"); done
else
  targets=(build/fuzz/fuzz/fuzz_*)
fi
[ ${#targets[@]} -gt 0 ] || { echo "no fuzz targets: run cmake --workflow --preset fuzz" >&2; exit 1; }
failed=0
for target in "${targets[@]}"; do
  [ -x "$target" ] || { echo "$target: not built" >&2; exit 1; }
  name=$(basename "$target")
  corpus=${name#fuzz_}
  rm -rf "${work:?}/$corpus" "$work/$name-"*
  mkdir -p "$work/$corpus" "fuzz/corpus/$corpus"
  cp -r "fuzz/corpus/$corpus/." "$work/$corpus/"
  log="$work/$name.log"
  status=0
  # A target's dictionary, when it has one, is fuzz/<corpus>.dict.
  dict=()
  [ -f "fuzz/$corpus.dict" ] && dict=(-dict="fuzz/$corpus.dict")
  "$target" "${dict[@]}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$work/$name-" "$work/$corpus" >"$log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  cov=$(grep -E '^#[0-9]+' "$log" | grep -oE 'cov: [0-9]+ ft: [0-9]+' | tail -n1 || true)
  grown=$(find "$work/$corpus" -type f | wc -l)
  echo "$name: ${runs:-?} runs in ${seconds}s, ${cov:-cov: ?}, corpus $(find "fuzz/corpus/$corpus" -type f | wc -l) -> $grown"
  # nullglob drops patterns that match nothing, so the list is empty unless
  # the fuzzer left a failing input behind.
  found=("$work/$name-"crash-* "$work/$name-"leak-* "$work/$name-"timeout-* "$work/$name-"oom-*)
  if [ ${#found[@]} -gt 0 ] || grep -qE '^==[0-9]+==ERROR|^SUMMARY: ' "$log"; then
    grep -E '^==[0-9]+==ERROR|^SUMMARY|^artifact_prefix|Test unit written' "$log" >&2 || true
    echo "$name: fuzzer found a failing input (log: $log)" >&2
    failed=1
  elif [ "$status" != 0 ] || [ -z "$runs" ]; then
    # A fuzzer that cannot start, or dies before its statistics, has tested
    # nothing: a failure, not a pass with unknown runs.
    tail -n 5 "$log" >&2
    echo "$name: fuzzer exited with status $status${runs:+ after $runs runs} (log: $log)" >&2
    failed=1
  fi
done
exit $failed
