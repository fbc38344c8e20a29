#!/usr/bin/env bash
# Line coverage each fuzz target reaches in the engine: replays the corpus a
# fuzz run grew (fuzz/corpus-work/<name>, when there) and the seed corpus
# through the "coverage" build, and prints, per target, the engine files it
# reaches with the share of their lines it ran.
#   cmake --workflow --preset coverage && bash fuzz/coverage.sh [NAME...]
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/coverage/fuzz
[ -d "$build" ] || { echo "no coverage build: run cmake --workflow --preset coverage" >&2; exit 1; }
profiles=$(mktemp -d)
trap 'rm -rf "$profiles"' EXIT
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for t in "$build"/fuzz_*; do names+=("$(basename "${t#"$build"/fuzz_}")"); done
fi
engine=(scene geometry raster image track view driver platform)
for name in "${names[@]}"; do
  target=$build/fuzz_$name
  # A copy, as a running fuzzer may be changing the corpus.
  mkdir -p "$profiles/$name"
  cp -r "fuzz/corpus/$name/." "$profiles/$name/"
  [ -d "fuzz/corpus-work/$name" ] && cp -r "fuzz/corpus-work/$name/." "$profiles/$name/"
  LLVM_PROFILE_FILE="$profiles/$name.profraw" "$target" "$profiles/$name" >/dev/null
  llvm-profdata-14 merge -sparse "$profiles/$name.profraw" -o "$profiles/$name.profdata"
  echo "== $name ($(find "$profiles/$name" -type f | wc -l) inputs)"
  # Report columns: file, regions, missed, cover, functions, missed,
  # executed, lines, missed, cover, ...; files it never entered are left out.
  llvm-cov-14 report "$target" -instr-profile="$profiles/$name.profdata" "${engine[@]}" |
    awk '$1 ~ /\.(cpp|h)$/ && $9 < $8 { printf "  %-32s %5d of %5d lines  %s\n", $1, $8 - $9, $8, $10 }'
done
