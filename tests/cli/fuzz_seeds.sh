#!/usr/bin/env bash
# The seed corpora kept in fuzz/corpus are what the seed generators make
# now, no more and no less, so a change of a file format shows up as a
# stale seed here. shapetool's seeds come from exports that shapetool
# itself makes and from the test fixtures (fuzz/shapetool_seeds.sh).
set -euo pipefail
bin=$1
src=$2
source "$src/tests/support/optional_tool.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$bin/../tools/fuzz_seeds_gen" "$src" "$work" > /dev/null
shapetool_seeds=
if [ -x "$bin/shapetool" ] && command -v python3 > /dev/null; then
  bash "$src/fuzz/shapetool_seeds.sh" "$bin/shapetool" "$work"
  shapetool_seeds=1
fi
count=0
while IFS= read -r -d '' made; do
  kept=$src/fuzz/corpus/${made#"$work"/}
  cmp -s "$made" "$kept" || fail "$kept differs from what the generators make; rerun them if the change is meant"
  count=$((count + 1))
done < <(find "$work" -type f -print0)
[ "$count" -gt 0 ] || fail "the generators wrote no seeds"
while IFS= read -r -d '' kept; do
  name=${kept#"$src/fuzz/corpus/"}
  [ -n "$shapetool_seeds" ] || [ "${name#shapetool_}" = "$name" ] || continue
  [ -e "$work/$name" ] || fail "fuzz/corpus/$name is made by no generator"
done < <(find "$src/fuzz/corpus" -type f -print0)
echo "$count seeds match"
[ -n "$shapetool_seeds" ] || skip_test "shapetool's seeds not checked: needs shapetool (libtinygltf-dev, nlohmann-json3-dev, libcli11-dev) and python3"
