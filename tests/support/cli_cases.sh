# Sourced by the command tables in tests/cli, after `set -euo pipefail`:
# it makes a scratch directory $work, removed at exit, and enters it. Each
# case is a small set-up, one run and what must hold afterwards:
#
#   expect STATUS STDERR -- COMMAND...
#
# runs COMMAND (stdin from /dev/null, at most 30 s, so a hang fails the
# case instead of the suite) with stdout in out.txt and stderr in err.txt,
# and checks the status and that stderr is exactly the one line STDERR or,
# for "", empty. The checks after a case use fail, same, unchanged and
# no_leftovers.
source "$(dirname "${BASH_SOURCE[0]}")/example_files.sh"
work=$(mktemp -d)
clean_up() {
  chmod -R u+rwx "$work" 2> /dev/null || true
  rm -rf "$work"
}
trap clean_up EXIT
cd "$work"
# Back to the scratch directory after a case.
done_case() { cd "$work"; }

fail() {
  echo "FAIL [${case_name:-?}]: $*" >&2
  exit 1
}

expect() {
  local want_status=$1 want_err=$2
  shift 3
  set +e
  timeout -k 5 30 "$@" < /dev/null > out.txt 2> err.txt
  local status=$?
  set -e
  [ "$status" != 124 ] || fail "did not end within 30 s: $*"
  [ "$status" = "$want_status" ] || fail "status $status, want $want_status: $* (stderr: $(head -c 300 err.txt))"
  if [ -z "$want_err" ]; then
    [ ! -s err.txt ] || fail "unexpected stderr: $(head -c 300 err.txt)"
  else
    [ "$(wc -l < err.txt)" = 1 ] || fail "want one line on stderr, got: $(head -c 300 err.txt)"
    [ "$(cat err.txt)" = "$want_err" ] || fail "stderr '$(cat err.txt)', want '$want_err'"
  fi
}

# The bytes of a file, to compare before and after.
digest() { sha256sum < "$1" | cut -d' ' -f1; }
unchanged() { [ "$(digest "$1")" = "$2" ] || fail "$1 was changed"; }

# No temporary file of a picture is left in the directory.
no_leftovers() {
  local left
  left=$(find "${1:-.}" -maxdepth 1 -name '.*.??????' -o -maxdepth 1 -name '*.tmp*' | head -3)
  [ -z "$left" ] || fail "left behind: $left"
}

mode_of() { stat -c %a "$1"; }

# expect_write_cut PICTURE STDERR -- COMMAND...: over an old PICTURE, with
# the file size limit at 20 blocks (ulimit -f), COMMAND fails with the one line
# STDERR and the old bytes stay, with no temporary file left.
expect_write_cut() {
  local picture=$1 want_err=$2 before
  shift 3
  echo old > "$picture"
  before=$(digest "$picture")
  expect 1 "$want_err" -- bash -c 'ulimit -f 20; exec "$@"' bash "$@"
  unchanged "$picture" "$before"
  no_leftovers
}

# expect_term_safe SECONDS PICTURE -- COMMAND...: over an old PICTURE,
# COMMAND is sent SIGTERM after SECONDS (or is done before it came); the
# old file stays or the whole new picture is there, never a part of one.
expect_term_safe() {
  local after=$1 picture=$2 before status
  shift 3
  echo old > "$picture"
  before=$(digest "$picture")
  set +e
  timeout -s TERM "$after" "$@" 2> err.txt
  status=$?
  set -e
  [ "$status" = 124 ] || [ "$status" = 0 ] || fail "status $status"
  [ "$(digest "$picture")" = "$before" ] || is_tga "$picture"
  no_leftovers
}

# A TGA file ends with its 18-byte signature.
is_tga() { [ "$(tail -c 18 "$1" | head -c 17)" = "TRUEVISION-XFILE." ] || fail "$1 is not a whole TGA file"; }

is_root() { [ "$(id -u)" = 0 ]; }
