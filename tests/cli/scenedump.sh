#!/usr/bin/env bash
# scenedump as a track author runs it: a race directory named with
# backslashes, "stxlat.cfg" and a car file found whatever their case, the
# dump on standard output, and the failure forms.
set -euo pipefail
bin="$(cd "$1" && pwd)/scenedump"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "scenedump.sh: $*" >&2; exit 1; }

mkdir -p races/one
printf '0:\n' > races/one/players.cfg
printf 'CAR1\001' > races/one/Hero.RPL
# header, then one 1120-byte record with X = 65536 at offset 338
{ head -c 340 /dev/zero; printf '\000\000\001\000'; head -c 778 /dev/zero; } > races/one/HERO.bin
printf '3: 7r1\n' > STXLAT.CFG
# an archive with one empty "car1" shape, named in lower case
printf 'ARCH\001\000car1\000\000\000\000\000\000\000\000' > stcar1.3sh
{ head -c 899 /dev/zero; printf '\003'; head -c 901 /dev/zero; } > races/one/track.TRK

"$bin" 'races\one' > out.txt 2> err.txt || fail "status $? for a good race"
[ ! -s err.txt ] || fail "unexpected message: $(cat err.txt)"
expected='counts 1 0 0 1 1 1 0
shape 1 1 0 1 0 5
object 1 58 58 0 1.5707962500000001 7
car 1 1 -1 0 -6.2830000000000004 0 0 1 1001
player 1 Hero Hero.RPL HERO.bin CAR1 2 races\one\HERO.bin'
[ "$(cat out.txt)" = "$expected" ] || fail "dump differs:
$(cat out.txt)"

set +e
"$bin" races/none > out.txt 2> err.txt
status=$?
set -e
[ "$status" = 1 ] || fail "status $status for a missing race directory"
[ ! -s out.txt ] || fail "output for a missing race directory"
[ "$(wc -l < err.txt)" = 1 ] || fail "expected one line on standard error"
echo "scenedump.sh: ok"
