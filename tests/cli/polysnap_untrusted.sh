#!/usr/bin/env bash
# polysnap on files from strangers: FIFOs, huge sparse files, outputs that
# are links, devices or inputs, size limits and signals mid-write.
set -euo pipefail
bin=$1
src=$2
source "$src/tests/support/cli_cases.sh"
polysnap=$bin/polysnap

fresh() {
  case_name=$1
  rm -rf run && mkdir run && cd run
  cp "$src/examples/car.3sh" "$src/examples/defmat.txt" .
}

fresh "FIFO as the shape file"
mkfifo f.3sh
expect 1 "" -- "$polysnap" f.3sh
grep -q "Could not open file f.3sh" out.txt || fail "no 'Could not open file' line"
[ ! -e f.tga ] || fail "a picture was written"
done_case

fresh "directory as the shape file"
mkdir d.3sh
expect 1 "" -- "$polysnap" d.3sh
grep -q "Could not open file d.3sh" out.txt || fail "no 'Could not open file' line"
done_case

fresh "100 GB sparse shape file"
truncate -s 100G big.3sh
expect 1 'polysnap: big.3sh: no entry named "car1"' -- "$polysnap" big.3sh
[ ! -e big.tga ] || fail "a picture was written"
done_case

for kind in fifo sparse; do
  fresh "defmat.txt as a $kind"
  rm defmat.txt
  if [ $kind = fifo ]; then mkfifo defmat.txt; else truncate -s 100G defmat.txt; fi
  # A FIFO is taken as a missing table: every material black, the picture
  # still made, and a warning; the sparse file is read as far as it matters.
  warning=
  [ $kind = sparse ] || warning="polysnap: warning: no defmat.txt in $PWD: every material is opaque black"
  expect 0 "$warning" -- "$polysnap" car.3sh 1 32 20
  is_tga car.tga
  done_case
done

fresh "FIFO without reader as the output"
mkfifo car.tga
expect 1 "polysnap: car.tga: output is a FIFO that no one reads" -- "$polysnap" car.3sh 1 32 20
[ -p car.tga ] || fail "the FIFO was replaced"
done_case

fresh "FIFO with a reader as the output"
mkfifo car.tga
# Its own output and error, so that a reader left waiting holds no pipe of
# the test runner's.
cat car.tga > got.tga 2> /dev/null < /dev/null &
reader=$!
trap 'kill $reader 2> /dev/null || true; clean_up' EXIT
# The reader's open may come after the first try, which is then refused.
written=
for _ in $(seq 200); do
  if timeout -k 5 30 "$polysnap" car.3sh 1 32 20 2> err.txt; then written=1; break; fi
  [ "$(cat err.txt)" = "polysnap: car.tga: output is a FIFO that no one reads" ] || break
  sleep 0.05
done
[ -n "$written" ] || fail "not written to a FIFO with a reader: $(cat err.txt)"
[ ! -s err.txt ] || fail "unexpected stderr: $(cat err.txt)"
wait $reader
[ -p car.tga ] || fail "the FIFO was replaced"
is_tga got.tga
done_case

fresh "output linked to defmat.txt"
ln -s defmat.txt car.tga
before=$(digest defmat.txt)
expect 1 "polysnap: car.tga: output is the same file as an input" -- "$polysnap" car.3sh 1 32 20
unchanged defmat.txt "$before"
[ -L car.tga ] || fail "the link was replaced"
done_case

fresh "output is the shape file"
cp car.3sh car
before=$(digest car)
ln -s car car.tga
expect 1 "polysnap: output car.tga would overwrite the shape file" -- "$polysnap" car.tga 1 32 20
unchanged car "$before"
done_case

fresh "dangling link as the output"
ln -s planted/picture car.tga
expect 1 "polysnap: car.tga: output is a symbolic link that leads to no file" -- "$polysnap" car.3sh 1 32 20
[ -L car.tga ] && [ ! -e planted ] || fail "the link target was created"
done_case

fresh "link to a file as the output"
echo old > real.tga
ln -s real.tga car.tga
expect 0 "" -- "$polysnap" car.3sh 1 32 20
[ -L car.tga ] || fail "the link was replaced"
is_tga real.tga
done_case

fresh "0600 output keeps its mode"
echo old > car.tga
chmod 600 car.tga
expect 0 "" -- "$polysnap" car.3sh 1 32 20
[ "$(mode_of car.tga)" = 600 ] || fail "mode $(mode_of car.tga)"
is_tga car.tga
no_leftovers
done_case

fresh "new output gets 0666 less the umask"
expect 0 "" -- bash -c "umask 027; exec '$polysnap' car.3sh 1 32 20"
[ "$(mode_of car.tga)" = 640 ] || fail "mode $(mode_of car.tga)"
done_case

fresh "directory at the output name"
mkdir car.tga
expect 1 "polysnap: car.tga: output is neither a regular file, a character device nor a FIFO" -- "$polysnap" car.3sh 1 32 20
done_case

fresh "leftover temporary files do not block"
for i in $(seq 0 120); do : > "car.tga.tmp$i"; done
expect 0 "" -- "$polysnap" car.3sh 1 32 20
is_tga car.tga
done_case

fresh "file size limit during the write"
expect_write_cut car.tga "polysnap: car.tga: Failed to write image file" -- "$polysnap" car.3sh 1 2048 2048
done_case

fresh "SIGTERM while the picture is made"
expect_term_safe 0.3 car.tga -- "$polysnap" car.3sh 1 8192 8192
done_case

echo "polysnap_untrusted.sh: ok"
