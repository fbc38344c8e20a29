#!/usr/bin/env bash
# The example car rendered by the built polysnap, compared with the pictures
# that were checked by eye and against hand-worked pixels when they were
# recorded; then the failure statuses a script relies on.
set -euo pipefail
bin=$1
src=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$src/examples/car.3sh" "$src/examples/defmat.txt" "$work/"
cd "$work"

fail() { echo "FAIL: $*" >&2; exit 1; }

while read -r args sum; do
  # shellcheck disable=SC2086
  "$bin/polysnap" car.3sh ${args//,/ } || fail "polysnap car.3sh $args exited $?"
  got=$(sha256sum car.tga | cut -c1-64)
  [ "$got" = "$sum" ] || fail "car.3sh $args: picture changed ($got)"
  rm car.tga
done <<'CASES'
1,320,200 97f203034cb762fbbb29982d185e540c2447e138124bf8fcce8c168102835ff0
3,640,480 5465338e872f4308e128c926a0c33d04d9b983ca548e43bb9ebea10421bebab5
1,17,200 1deebb11d60ab7d17739821dbc60929979c5468e4c5545b2809dd47a2d28e736
5,4096,2560 eed1120149923f093360f5b7f5f369e5668c8b4825dea4a4d58d13a2f871b7b5
CASES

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
