#!/usr/bin/env bash
# examples/files.txt, from which the tests and the web build take the
# example files, is the list of what is committed under examples/.
set -euo pipefail
src=$2
source "$src/tests/support/cli_cases.sh"
listed=$(grep -v '^#' "$src/examples/files.txt")
[ "$listed" = "$(sort <<< "$listed")" ] || fail "examples/files.txt is not sorted"
while IFS= read -r path; do
  [ -f "$src/examples/$path" ] || fail "examples/files.txt lists $path, which is not there"
done <<< "$listed"
# Only a checkout knows what is committed; a source tree without one has the
# list itself to go by.
if committed=$(git -C "$src" ls-files --error-unmatch examples 2> /dev/null); then
  want=$(sed -n 's#^examples/##p' <<< "$committed" | grep -vx files.txt | sort)
  [ "$listed" = "$want" ] ||
    fail "examples/files.txt differs from git ls-files examples: $(diff <(echo "$listed") <(echo "$want") | tr '\n' ' ')"
fi
