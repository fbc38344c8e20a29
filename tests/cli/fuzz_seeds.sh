#!/usr/bin/env bash
# The seed corpora kept in fuzz/corpus are what the seed generator makes
# now, so a change of a file format shows up as a stale seed here.
set -euo pipefail
bin=$1
src=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bin/../tools/fuzz_seeds_gen" "$src" "$work"
count=0
while IFS= read -r -d '' made; do
  kept=$src/fuzz/corpus/${made#"$work"/}
  cmp -s "$made" "$kept" || {
    echo "FAIL: $kept differs from what fuzz_seeds_gen makes; rerun it if the change is meant" >&2
    exit 1
  }
  count=$((count + 1))
done < <(find "$work" -type f -print0)
[ "$count" -gt 0 ] || { echo "FAIL: the generator wrote no seeds" >&2; exit 1; }
echo "$count seeds match"
