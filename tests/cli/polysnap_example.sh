#!/usr/bin/env bash
# The built polysnap on the example car: it writes a picture, and the
# failure statuses a script relies on.
set -euo pipefail
bin=$1
src=$2
source "$src/tests/support/optional_tool.sh"
source "$src/tests/support/unprivileged.sh"
work=$(mktemp -d)
trap 'remove_user_dirs; rm -rf "$work"' EXIT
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

# An output that cannot be created: status 1, one line, no file. The same
# user can write beside it, so only the directory's mode refuses.
unprivileged "$bin/polysnap"
"${as_user[@]}" "$user_bin/polysnap" car.3sh 1 8 8 || fail "the unprivileged user cannot render here"
mkdir ro && cp car.3sh ro/ && chmod 555 ro
set +e
"${as_user[@]}" "$user_bin/polysnap" ro/car.3sh 2>err.txt; status=$?
set -e
[ "$status" = 1 ] || fail "unwritable output gave status $status"
[ "$(wc -l < err.txt)" = 1 ] || fail "unwritable output: expected one line on stderr, got: $(cat err.txt)"
[ "$(ls -A ro)" = car.3sh ] || fail "unwritable output left $(ls -A ro)"
cd "$work"
# A directory in the output's place cannot be written either, even as root.
mkdir out.tga && cp car.3sh out.3sh
set +e
"$bin/polysnap" out.3sh 2>err.txt; status=$?
set -e
[ "$status" = 1 ] || fail "output name taken by a directory gave status $status"
[ -d out.tga ] || fail "the directory was replaced"
echo "polysnap example: ok"
