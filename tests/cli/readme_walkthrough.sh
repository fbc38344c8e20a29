#!/usr/bin/env bash
# The README's walk-throughs, run in order as a newcomer runs them, in a
# copy of the committed examples: every command works as written (polyview,
# which needs a display, aside), and what they leave in examples/ is never
# what the tests and the web build take from it.
set -euo pipefail
bin=$(cd "$1" && pwd)
src=$2
source "$src/tests/support/optional_tool.sh"
source "$src/tests/support/cli_cases.sh"
need_program "$bin/shapetool" "the README brings a model in and back with it"
# and fits one into a record, which takes meshoptimizer.
"$bin/shapetool" import none.glb --fit -o none.3sh 2> probe.txt || true
! grep -q 'built without' probe.txt ||
  skip_test "shapetool was built without meshoptimizer (Debian package libmeshoptimizer-dev)"

while IFS= read -r path; do
  mkdir -p "examples/$(dirname "$path")"
  cp "$src/examples/$path" "examples/$path"
done < <(grep -v '^#' "$src/examples/files.txt")
cp "$src/examples/files.txt" examples/
find examples -type f | sort > before.txt

# The walk-throughs' commands: the indented lines that start in examples/.
sed -n 's/^    \(cd examples.*\)$/\1/p' "$src/README.md" | grep -v polyview > commands.txt
[ "$(wc -l < commands.txt)" -ge 6 ] || fail "the README's walk-throughs are not where this test looks"
export PATH="$bin:$PATH"
while IFS= read -r command; do
  case_name=$command
  (bash -euo pipefail -c "$command" < /dev/null > out.txt 2> err.txt) ||
    fail "the README's command failed: $(cat err.txt)"
done < commands.txt
case_name=after
find examples -type f | sort > after.txt
! cmp -s before.txt after.txt || fail "the walk-throughs wrote nothing into examples/"

# What the tests and the web build take: the listed files, none of the new.
mkdir taken
copy_example_race "$work" taken/race
(cd taken/race && find . -type f | sed 's#^\./#race/#' | sort) > taken.txt
grep '^race/' examples/files.txt | sort > listed.txt
cmp -s taken.txt listed.txt || fail "from examples/ the tests would take: $(comm -3 taken.txt listed.txt | tr '\n' ' ')"
