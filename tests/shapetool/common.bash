# Sourced by the shapetool test scripts: $1 is the directory of the built
# commands, $2 the source tree. Each script works in its own scratch
# directory and skips (status 77) when shapetool or a tool it needs is absent.
set -euo pipefail
bin=$(cd "$1" 2>/dev/null && pwd || echo "$1")
src=$(cd "$2" && pwd)
source "$src/tests/support/optional_tool.sh"
[ -x "$bin/shapetool" ] || skip_test "shapetool not built (needs libtinygltf-dev and libcli11-dev)"
need_command python3 python3
# Debian's own python3 (the one python3-pil installs into) before any other.
if [ -x /usr/bin/python3 ]; then python3() { /usr/bin/python3 "$@"; }; fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
export PYTHONPATH="$src/tests/shapetool${PYTHONPATH:+:$PYTHONPATH}"
st() { "$bin/shapetool" "$@"; }
fail() { echo "FAIL: $*" >&2; exit 1; }

# expect_failure TEXT CMD...: status 1, one line on standard error that
# holds TEXT, and nothing on standard output.
expect_failure() {
  local text=$1
  shift
  local status=0
  "$@" >out.txt 2>err.txt || status=$?
  [ "$status" = 1 ] || fail "$*: status $status, expected 1"
  [ "$(wc -l <err.txt)" = 1 ] || fail "$*: expected one line on stderr, got: $(cat err.txt)"
  grep -qF -- "$text" err.txt || fail "$*: stderr lacks '$text': $(cat err.txt)"
  grep -q '^shapetool: ' err.txt || fail "$*: stderr line lacks the program name: $(cat err.txt)"
  [ ! -s out.txt ] || fail "$*: wrote to stdout"
}
