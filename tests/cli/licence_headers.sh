#!/usr/bin/env bash
# No tracked file carries another project's copyright or licence header
# (package-lock.json and a root LICENSE aside).
#   licence_headers.sh <bin dir, unused> <source dir>
set -euo pipefail
src=$2
source "$src/tests/support/optional_tool.sh"
command -v git >/dev/null 2>&1 || skip_test "needs git"
# An exported tree has nothing tracked to look at: a skip, even in CI.
if ! git -C "$src" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  echo "SKIPPED: not a git checkout"
  exit 77
fi
# Built from pieces so that this file does not match itself.
patterns=(
  -e "GNU General Public ""License"
  -e "GNU Lesser General Public ""License"
  -e "Free Software ""Foundation"
  -e "Copy""right (C)"
)
derived="Derived ""from"
found=$(cd "$src" && git ls-files -z | grep -zv -e '^package-lock\.json$' -e '^LICENSE$' |
  { xargs -0 grep -I -l -i -F "${patterns[@]}" -- 2>/dev/null || true; })
found+=$(cd "$src" && git ls-files -z | grep -zv -e '^package-lock\.json$' -e '^LICENSE$' |
  { xargs -0 grep -I -l -F -e "$derived" -- 2>/dev/null || true; })
if [ -n "$found" ]; then
  echo "FAIL: another project's copyright or licence text in:" >&2
  echo "$found" >&2
  exit 1
fi
echo "ok   no foreign copyright or licence headers in $(cd "$src" && git ls-files | wc -l) files"
