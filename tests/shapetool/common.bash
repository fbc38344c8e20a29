# Sourced by the shapetool test scripts: $1 is the directory of the built
# commands, $2 the source tree. Each script works in its own scratch
# directory and skips (status 77) when shapetool or a tool it needs is absent.
set -euo pipefail
bin=$(cd "$1" 2>/dev/null && pwd || echo "$1")
src=$(cd "$2" && pwd)
source "$src/tests/support/optional_tool.sh"
need_program "$bin/shapetool" "needs libtinygltf-dev, nlohmann-json3-dev and libcli11-dev"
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

# round_trip_entries FORMATS ARCHIVE...: every entry whose name can be given
# on a command line (and is not shadowed by an earlier one of the same name)
# is exported in each format and imported again, and must come back byte for
# byte; entries whose record is cut short or lies outside the file are
# skipped, as they do not load. Counts the round trips in $checked.
round_trip_entries() {
  local formats=$1
  shift
  local a k name ext
  for a in "$@"; do
    rm -rf expect && mkdir expect
    python3 - "$a" >entries.txt <<'PY'
import sys
from fixtures import entry_data
seen = set()
for k, (name, data) in enumerate(entry_data(sys.argv[1])):
    text = name.rstrip(b"\0")
    if text and all(0x21 <= c < 0x7f for c in text) and b"\0" not in text and name not in seen:
        open(f"expect/{k}.name", "wb").write(name)
        open(f"expect/{k}.data", "wb").write(data)
        print(k, text.decode())
    seen.add(name)
PY
    while read -r k name; do
      for ext in $formats; do
        if ! st export "$a" --entry "$name" -o "m.$ext" 2>err.txt; then
          grep -q 'cut short\|starts outside' err.txt || fail "export $a $name: $(cat err.txt)"
          continue 2
        fi
        st import "m.$ext" -o back.3sh || fail "import of $a $name .$ext"
        # A one-entry archive: 6 bytes of header and count, the name, offset 0, the data.
        head -c 10 back.3sh | tail -c 4 | cmp -s - "expect/$k.name" || fail "$a entry $name through .$ext: name changed"
        tail -c +15 back.3sh | cmp -s - "expect/$k.data" || fail "$a entry $name through .$ext came back different"
        checked=$((checked + 1))
      done
    done <entries.txt
  done
}
