#!/usr/bin/env bash
# The built polysnap on the example car: it writes a picture, and the
# failure statuses a script relies on.
set -euo pipefail
bin=$1
src=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$src/examples/car.3sh" "$src/examples/defmat.txt" "$work/"
cd "$work"

fail() { echo "FAIL: $*" >&2; exit 1; }

# The pictures themselves are the golden cases (tests/golden); here the
# built program must write one where asked.
"$bin/polysnap" car.3sh 3 64 40 || fail "polysnap car.3sh 3 64 40 exited $?"
[ "$("$bin/../tools/tga_info" car.tga)" = "64 40 4" ] || fail "car.3sh 3 64 40: $("$bin/../tools/tga_info" car.tga)"
rm car.tga

# A size below 1: no file, one line on standard error, status 1.
set +e
"$bin/polysnap" car.3sh 1 -5 100 2>err.txt; status=$?
set -e
[ "$status" = 1 ] || fail "negative width gave status $status"
[ ! -e car.tga ] || fail "negative width left a file"
[ "$(wc -l < err.txt)" = 1 ] || fail "negative width: expected one line on stderr"

# No "car1" entry: status 1, no file.
printf 'RSRC\001\000abcd\000\000\000\000\000\000\000\000' > nocar.3sh
set +e
"$bin/polysnap" nocar.3sh 2>err.txt; status=$?
set -e
[ "$status" = 1 ] || fail "archive without car1 gave status $status"
[ ! -e nocar.tga ] || fail "archive without car1 left a file"
grep -q nocar.3sh err.txt || fail "the message does not name the file"

# An output that cannot be created: status 1.
mkdir ro && cp car.3sh ro/ && chmod 555 ro
if [ "$(id -u)" != 0 ]; then
  set +e
  "$bin/polysnap" ro/car.3sh 2>err.txt; status=$?
  set -e
  [ "$status" = 1 ] || fail "unwritable output gave status $status"
fi
# A directory in the output's place cannot be written either, even as root.
mkdir out.tga && cp car.3sh out.3sh
set +e
"$bin/polysnap" out.3sh 2>err.txt; status=$?
set -e
[ "$status" = 1 ] || fail "output name taken by a directory gave status $status"
[ -d out.tga ] || fail "the directory was replaced"
echo "polysnap example: ok"
