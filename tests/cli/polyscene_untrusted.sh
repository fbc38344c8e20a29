#!/usr/bin/env bash
# polyscene on races and outputs from strangers: odd car codes, FIFOs as
# inputs, outputs that are its own inputs, devices, links or FIFOs, frame
# ranges past the race, size limits and signals mid-write. Devices at the
# output are polyscene_devices.sh.
set -euo pipefail
bin=$1
src=$2
source "$src/tests/support/optional_tool.sh"
source "$src/tests/support/cli_cases.sh"
source "$src/tests/support/unprivileged.sh"
trap 'remove_user_dirs; clean_up' EXIT
polyscene=$bin/polyscene

fresh() {
  case_name=$1
  rm -rf run && copy_example_race "$src" run && cd run
}
scene=("$polyscene" --size 32x24)

fresh "odd car codes are reported escaped"
cp STSLNA.3SH .3SH  # what "ST/../.3SH" would reach
printf '/../\000' > race1/ALPHA.RPL
expect 1 "polyscene: car shape did not load: ST/../.3SH" -- "${scene[@]}" race1 scenery1.lib scenery2.lib
printf '\033[2J\000' > race1/ALPHA.RPL
expect 1 'polyscene: car shape did not load: ST\x1b[2J.3SH' -- "${scene[@]}" race1 scenery1.lib scenery2.lib
printf 'a\nb\n\000' > race1/ALPHA.RPL
expect 1 'polyscene: car shape did not load: STa\x0ab\x0a.3SH' -- "${scene[@]}" race1 scenery1.lib scenery2.lib
[ ! -e scene.tga ] || fail "a picture was written"
done_case

fresh "car shape file that is no usable car"
cp scenery2.lib STSLNA.3SH  # an archive without a "car1" entry
expect 1 'polyscene: car shape did not load: STSLNA.3SH: no entry named "car1"' -- "${scene[@]}" race1 scenery1.lib scenery2.lib
head -c 40 "$src/examples/race/STSLNA.3SH" > STSLNA.3SH
expect 1 'polyscene: car shape did not load: STSLNA.3SH: file ends inside the shape data' -- "${scene[@]}" race1 scenery1.lib scenery2.lib
done_case

fresh "FIFO as a library"
mkfifo fifo.lib
expect 1 "polyscene: fifo.lib: cannot open library archive" -- "${scene[@]}" race1 scenery1.lib fifo.lib
done_case

fresh "FIFO as a car shape file"
rm STSLNB.3SH && mkfifo STSLNB.3SH
expect 1 "polyscene: car shape did not load: STSLNB.3SH" -- "${scene[@]}" race1 scenery1.lib scenery2.lib
done_case

fresh "FIFO as defmat.txt"
rm defmat.txt && mkfifo defmat.txt
expect 0 "polyscene: warning: no defmat.txt in $PWD: every material is opaque black" -- "${scene[@]}" race1 scenery1.lib scenery2.lib
is_tga scene.tga
done_case

fresh "100 GB sparse library"
truncate -s 100G big.lib
expect 0 "" -- "${scene[@]}" race1 scenery1.lib scenery2.lib big.lib
done_case

for input in scenery1.lib race1/loop.trk defmat.txt STSLNA.3SH stxlat.cfg race1/ALPHA.BIN; do
  fresh "output is the input $input"
  before=$(digest "$input")
  expect 1 "polyscene: $input: output is the same file as an input" -- "${scene[@]}" -o "$input" race1 scenery1.lib scenery2.lib
  unchanged "$input" "$before"
  done_case
done

fresh "a frame name of the range lands on an input"
ln defmat.txt frame_00003.tga  # a symbolic link there is refused before (invented_names.sh)
before=$(digest defmat.txt)
expect 1 "polyscene: frame_00003.tga: output is the same file as an input" -- "${scene[@]}" --frames 0:5 -o frame.tga race1 scenery1.lib scenery2.lib
unchanged defmat.txt "$before"
[ ! -e frame_00000.tga ] || fail "a picture was written before the check"
done_case

fresh "range cut at the race's last frame"
expect 0 "polyscene: frame range cut at the race's last frame 199" -- "${scene[@]}" --frames 190:2147483647 -o f.tga race1 scenery1.lib scenery2.lib
[ "$(ls f_*.tga | wc -l)" = 10 ] || fail "$(ls f_*.tga | wc -l) pictures"
is_tga f_00199.tga
done_case

fresh "range to the last frame"
expect 0 "" -- "${scene[@]}" --frames 195: -o f.tga race1 scenery1.lib scenery2.lib
[ "$(ls f_*.tga | wc -l)" = 5 ] || fail "$(ls f_*.tga | wc -l) pictures"
done_case

fresh "range past the last frame"
expect 1 "polyscene: frame range starts at 200, after the race's last frame 199" -- "${scene[@]}" --frames 200:300 -o f.tga race1 scenery1.lib scenery2.lib
! ls f_*.tga 2> /dev/null || fail "pictures were written"
# One frame past the end is refused as a range that starts there is; the
# last one is shown.
for frame in 200 5000; do
  expect 1 "polyscene: frame $frame is after the race's last frame 199" -- "${scene[@]}" --frame $frame race1 scenery1.lib scenery2.lib
  [ ! -e scene.tga ] || fail "--frame $frame wrote a picture"
done
expect 0 "" -- "${scene[@]}" --frame 199 race1 scenery1.lib scenery2.lib
done_case

fresh "output to standard output"
for name in - /dev/stdout; do
  expect 0 "" -- bash -c "'$polyscene' --size 32x24 -o $name race1 scenery1.lib scenery2.lib | cat > piped.tga"
  is_tga piped.tga
done
done_case

fresh "numbered pictures to a stream"
mkfifo f.tga
for name in - /dev/null f.tga; do
  expect 1 "polyscene: numbered pictures need a file name, not a stream: $name (try --help)" -- \
    "${scene[@]}" --frames 0:1 -o "$name" race1 scenery1.lib scenery2.lib
done
# /dev/stdout is a stream only when standard output is one.
expect 1 "polyscene: numbered pictures need a file name, not a stream: /dev/stdout (try --help)" -- bash -c \
  "set -o pipefail; '$polyscene' --size 32x24 --frames 0:1 -o /dev/stdout race1 scenery1.lib scenery2.lib | cat"
! ls ./*_0000* /dev/null_0* /dev/stdout_0* 2> /dev/null || fail "numbered pictures were written"
done_case

fresh "FIFO without reader as the output"
mkfifo scene.tga
expect 1 "polyscene: scene.tga: output is a FIFO that no one reads" -- "${scene[@]}" race1 scenery1.lib scenery2.lib
[ -p scene.tga ] || fail "the FIFO was replaced"
done_case

fresh "dangling link as the output"
ln -s /nonexistent/planted scene.tga
expect 1 "polyscene: scene.tga: output is a symbolic link that leads to no file" -- "${scene[@]}" race1 scenery1.lib scenery2.lib
done_case

fresh "0600 output keeps its mode"
echo old > scene.tga && chmod 600 scene.tga
expect 0 "" -- "${scene[@]}" race1 scenery1.lib scenery2.lib
[ "$(mode_of scene.tga)" = 600 ] || fail "mode $(mode_of scene.tga)"
no_leftovers
done_case

fresh "file size limit during the write"
expect_write_cut scene.tga "polyscene: scene.tga: Failed to write image file" -- \
  "$polyscene" --size 1024x768 race1 scenery1.lib scenery2.lib
done_case

fresh "SIGTERM during a large picture"
expect_term_safe 0.5 scene.tga -- "$polyscene" --size 8192x8192 race1 scenery1.lib scenery2.lib
done_case

fresh "race directory that cannot be used"
long=$(printf 'd%.0s' $(seq 5000))
ln -s loop loop
expect 1 "polyscene: ${long:0:200}… (5000 bytes): no such race directory" -- "${scene[@]}" "$long" scenery1.lib
expect 1 "polyscene: loop: no such race directory" -- "${scene[@]}" loop scenery1.lib
unprivileged "$polyscene"
# The user can read the race where it may, so only the mode refuses.
expect 0 "" -- "${as_user[@]}" "$user_bin/polyscene" --size 32x24 race1 scenery1.lib scenery2.lib
mkdir -p locked/race && chmod 000 locked
expect 1 "polyscene: locked/race: no such race directory" -- "${as_user[@]}" "$user_bin/polyscene" --size 32x24 locked/race scenery1.lib
done_case

echo "polyscene_untrusted.sh: ok"
