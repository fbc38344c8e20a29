#!/usr/bin/env bash
# Names the program makes up (polyscene's numbered pictures) in a folder a
# stranger made: what is planted at such a name is never written through.
# A name the user typed still follows its link. shapetool's .mtl is in
# tests/shapetool/invented_names.sh, polyview's F12 pictures in
# tests/viewer/polyview_window.sh (planted_shot).
set -euo pipefail
bin=$1
src=$2
source "$src/tests/support/optional_tool.sh"
source "$src/tests/support/cli_cases.sh"
scene=("$bin/polyscene" --size 32x24)
link_text="output name chosen by the program is a symbolic link"
not_file_text="output name chosen by the program is not a regular file"

# What is planted at f_00001.tga (the second of two pictures) | the reason.
cases=(
  "ln -s ../home/notes.txt f_00001.tga|$link_text"
  "ln -s ../home/none.txt f_00001.tga|$link_text"
  "ln -s /dev/null f_00001.tga|$link_text"
  "ln -s f_00001.tga f_00001.tga|$link_text"
  "mkdir f_00001.tga|$not_file_text"
  "mkfifo f_00001.tga|$not_file_text"
)
for row in "${cases[@]}"; do
  plant=${row%%|*}
  case_name="--frames over: $plant"
  rm -rf dl home && mkdir home && copy_example_race "$src" dl && cd dl
  echo "notes" > ../home/notes.txt
  before=$(digest ../home/notes.txt)
  $plant
  expect 1 "polyscene: f_00001.tga: ${row#*|}" -- "${scene[@]}" --frames 0:1 -o f.tga race1 scenery1.lib scenery2.lib
  unchanged ../home/notes.txt "$before"
  [ "$(ls ../home)" = notes.txt ] || fail "a file was made through the link: $(ls ../home)"
  [ ! -e f_00000.tga ] || fail "a picture was written before the refusal"
  [ ! -f f_00001.tga ] || [ -L f_00001.tga ] || fail "the planted name was replaced"
  no_leftovers
  done_case
done

case_name="--frames over regular files: replaced"
rm -rf dl && copy_example_race "$src" dl && cd dl
echo old > f_00001.tga
expect 0 "" -- "${scene[@]}" --frames 0:1 -o f.tga race1 scenery1.lib scenery2.lib
is_tga f_00000.tga
is_tga f_00001.tga
done_case

case_name="a typed name follows its link"
rm -rf dl home && mkdir home && copy_example_race "$src" dl && cd dl
echo old > ../home/shot.tga
ln -s ../home/shot.tga mine.tga
expect 0 "" -- "${scene[@]}" -o mine.tga race1 scenery1.lib scenery2.lib
[ -L mine.tga ] || fail "the typed link was replaced"
is_tga ../home/shot.tga
done_case
