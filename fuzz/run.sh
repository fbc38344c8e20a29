#!/usr/bin/env bash
# Runs every libFuzzer target built by the "fuzz" preset for SECONDS each
# (default 60), starting from a scratch copy of its seed corpus.
#   bash fuzz/run.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
work=fuzz/corpus-work
shopt -s nullglob
for target in build/fuzz/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus=${name#fuzz_}
  rm -rf "$work/$corpus"
  mkdir -p "$work/$corpus" "fuzz/corpus/$corpus"
  cp -r "fuzz/corpus/$corpus/." "$work/$corpus/"
  echo "== $name for ${seconds}s"
  "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$work/$name-" "$work/$corpus" 2>&1 | grep -E '^(#[0-9]+ +DONE|Done|==[0-9]+==ERROR|SUMMARY|artifact_prefix)' || true
  # nullglob drops the patterns that match nothing
  failed=("$work/$name-"crash-* "$work/$name-"leak-* "$work/$name-"timeout-*)
  if [ ${#failed[@]} -gt 0 ]; then
    echo "$name: fuzzer found a failing input" >&2
    exit 1
  fi
done
