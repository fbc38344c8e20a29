#!/usr/bin/env bash
# scenedump on race directories from strangers: names with backslashes,
# links out of the race, odd car codes, FIFOs and huge files, names that
# would break the listing, and a standard output that fails.
set -euo pipefail
bin=$1
src=$2
source "$src/tests/support/cli_cases.sh"
scenedump=$bin/scenedump

# A frame file of two records; X at offset 338 of a record.
frames() { { head -c 2 /dev/zero; head -c 2240 /dev/zero; } > "$1"; }
# A track whose first tile is code 3, which stxlat.cfg turns into one object.
track() { { printf '\003'; head -c 1800 /dev/zero; } > "$1"; }

fresh() {
  case_name=$1
  rm -rf run && mkdir -p run/race run/outside && cd run
  printf '3: 7\n' > stxlat.cfg
  # The car the cases' replays name, so that only what a case is about is told.
  cp "$src/examples/race/STSLNA.3SH" STINSI.3SH && cp STINSI.3SH STCODE.3SH
}
field() { grep "^$1 " out.txt | cut -d' ' -f"$2"; }

fresh "backslash names stay inside the race"
track 'outside/other.trk'
printf 'OUTS\000' > outside/key.rpl
frames outside/key.bin
: > 'race/\..\..\outside\other.trk'
printf 'INSI\000' > 'race/\..\..\outside\key.rpl'
expect 0 "" -- "$scenedump" race
[ "$(field counts 5)" = 0 ] || fail "objects from a track outside the race: $(head -1 out.txt)"
[ "$(field player 6)" = INSI ] || fail "car code from outside the race: $(grep ^player out.txt)"
[ "$(field player 4)" = '\..\..\outside\key.rpl' ] || fail "replay name: $(grep ^player out.txt)"
done_case

fresh "backslash frame file is the listed file"
printf 'INSI\000' > 'race/a\b.rpl'
frames 'race/a\b.bin'
mkdir -p race/a && frames race/a/b.bin && head -c 22402 /dev/zero > race/a/b.bin
expect 0 "" -- "$scenedump" race
[ "$(field counts 8)" = 1 ] || fail "last frame from another file: $(head -1 out.txt)"
[ "$(field player 8)" = 'race\a\b.bin' ] || fail "frame path: $(grep ^player out.txt)"
done_case

fresh "links leaving the race are not listed"
printf 'OUTS\000' > outside/x.rpl
printf 'INSI\000' > race/real.rpl
ln -s ../outside/x.rpl race/up.rpl
ln -s /etc/passwd race/abs.rpl
ln -s real.rpl race/in.rpl
ln -s ../outside/other.trk race/a.trk
track outside/other.trk
expect 0 "" -- "$scenedump" race
[ "$(grep -c ^player out.txt)" = 2 ] || fail "players: $(grep ^player out.txt)"
grep -q OUTS out.txt && fail "a linked file outside the race was read"
[ "$(field counts 5)" = 0 ] || fail "a linked track outside the race was read"
done_case

fresh "links in the current directory are followed"
mv stxlat.cfg outside/stxlat.cfg && ln -s outside/stxlat.cfg stxlat.cfg
cp "$src/examples/race/STSLNA.3SH" outside/car.3sh && ln -s "$PWD/outside/car.3sh" STSLNA.3SH
track race/t.trk
printf 'SLNA\000' > race/A.rpl
expect 0 "" -- "$scenedump" race
[ "$(field counts 5)" = 1 ] || fail "a linked stxlat.cfg was not read: $(head -1 out.txt)"
[ "$(field counts 2)" = 1 ] || fail "a linked car shape file was not read: $(head -1 out.txt)"
done_case

fresh "odd car codes name no file"
cp "$src/examples/race/STSLNA.3SH" ./.3SH
i=0
for code in '/../' '\..\' 'a\nb\n' '\e[2J'; do
  i=$((i + 1))
  printf "$code\\000" | head -c 5 > "race/P$i.rpl"
done
# Each is a warning of its own line, the code escaped as the listing escapes it.
"$scenedump" race > out.txt 2> err.txt || fail "status $? for odd car codes"
printf '%s\n' 'scenedump: warning: car shape did not load: ST/../.3SH' \
  'scenedump: warning: car shape did not load: ST\..\.3SH' \
  'scenedump: warning: car shape did not load: STa\x0ab\x0a.3SH' \
  'scenedump: warning: car shape did not load: ST\x1b[2J.3SH' | cmp -s - err.txt || fail "warnings: $(cat err.txt)"
[ "$(field counts 2)" = 0 ] || fail "a car shape was loaded: $(head -1 out.txt)"
[ "$(grep -c ^player out.txt)" = 4 ] || fail "listing broken: $(cat out.txt)"
grep -q '^player 3 P3 P3.rpl - a\\x0ab\\x0a ' out.txt || fail "code not escaped: $(grep '^player 3' out.txt)"
grep -q '^player 4 P4 P4.rpl - \\x1b\[2J ' out.txt || fail "code not escaped: $(grep '^player 4' out.txt)"
done_case

fresh "names from players.cfg are one field each"
printf 'CODE\000' > race/A.rpl
printf 'A.rpl:\nname = Big Red\r\n' > race/players.cfg
printf 'B.rpl:\nname=\n' >> race/players.cfg
printf 'CODE\000' > race/B.rpl
expect 0 "" -- "$scenedump" race
[ "$(field player 3 | head -1)" = 'Big\x20Red' ] || fail "$(grep ^player out.txt)"
grep -q '^player 2 - B.rpl ' out.txt || fail "empty name: $(grep '^player 2' out.txt)"
done_case

fresh "FIFOs in the race and the current directory"
for f in race/players.cfg race/A.rpl race/a.bin race/t.trk stxlat.cfg; do rm -f "$f"; mkfifo "$f"; done
# A FIFO is no stxlat.cfg, which is said; the rest is not read.
expect 0 "scenedump: warning: no stxlat.cfg in $PWD: the track's tiles make no objects" -- "$scenedump" race
[ "$(field counts 7)" = 0 ] || fail "a FIFO was taken as a replay file"
done_case

fresh "100 GB sparse players.cfg and stxlat.cfg"
printf 'CODE\000' > race/A.rpl
truncate -s 100G race/players.cfg stxlat.cfg
expect 0 "" -- "$scenedump" race
[ "$(field player 3)" = A ] || fail "$(grep ^player out.txt)"
done_case

fresh "race directory that cannot be used"
long=$(printf 'd%.0s' $(seq 5000))
ln -s loop loop
expect 1 "scenedump: ${long:0:200}… (5000 bytes): no such race directory" -- "$scenedump" "$long"
expect 1 "scenedump: loop: no such race directory" -- "$scenedump" loop
done_case

fresh "full disk"
printf 'CODE\000' > race/A.rpl
expect 1 "scenedump: cannot write the listing: No space left on device" -- bash -c "exec '$scenedump' race > /dev/full"
done_case

fresh "closed standard output"
expect 1 "scenedump: cannot write the listing: Bad file descriptor" -- bash -c "exec '$scenedump' race >&-"
done_case

echo "scenedump_untrusted.sh: ok"
