#!/usr/bin/env bash
# What a newcomer tries first: inputs that are missing are told (one
# warning line, the status as it was), polysnap's options beside its old
# form, every command's --version, and the refusals of a frame past the
# race's end and of an output whose folder does not exist.
set -euo pipefail
bin=$1
src=$2
source "$src/tests/support/cli_cases.sh"
race=(race1 scenery1.lib scenery2.lib)
have_shapetool=
[ -x "$bin/shapetool" ] && have_shapetool=1

# A scratch folder with the example car and race, and nothing where the
# commands look by default: data/ holds the car shapes, tables/ the two
# tables and one car shape, nomat/ all but defmat.txt.
fresh() {
  case_name=$1
  rm -rf run && mkdir run && cd run
  cp "$src/examples/car.3sh" .
  copy_example_race "$src" data
  mv data/race1 data/*.lib .
  mkdir tables nomat && mv data/defmat.txt data/stxlat.cfg tables/
  cp data/STSLNB.3SH tables/
  cp data/*.3SH tables/stxlat.cfg nomat/
}

black="every material is opaque black"

# Warnings: one line, the status unchanged, naming where the command looked.
# case|expected status|expected stderr (@ stands for the run folder)|command...
while IFS='|' read -r name status want command; do
  [ -n "$name" ] || continue
  fresh "$name"
  # The cases read the race's shapes from data/ unless they say otherwise.
  eval "args=($command)"
  if [ "${args[0]}" = shapetool ] && [ -z "$have_shapetool" ]; then done_case; continue; fi
  expect "$status" "${want//@/$PWD}" -- "$bin/${args[0]}" "${args[@]:1}"
  done_case
done <<EOF
polysnap without defmat.txt|0|polysnap: warning: no defmat.txt in @: $black|polysnap car.3sh
polysnap, a material table that is not there|0|polysnap: warning: cannot read the material table none.txt: $black|polysnap --materials none.txt car.3sh
polysnap, a material table named|0||polysnap --materials data/../tables/defmat.txt car.3sh
polysnap, paint job 6 of 5|0|polysnap: warning: paint job 6 is beyond the car's 5: drawn as paint job 1|polysnap --materials tables/defmat.txt car.3sh 6
polysnap, paint job 5 of 5|0||polysnap --materials tables/defmat.txt car.3sh 5
scenedump, car shapes not found|0|scenedump: warning: car shape did not load: STSLNA.3SH|scenedump --data tables race1
polyscene without stxlat.cfg|0|polyscene: warning: no stxlat.cfg in @/data: the track's tiles make no objects|polyscene --data data --materials tables/defmat.txt ${race[*]}
polyscene without defmat.txt|0|polyscene: warning: no defmat.txt in @/nomat: $black|polyscene --data nomat ${race[*]}
polyscene, --materials wins over --data|0||polyscene --data nomat --materials tables/defmat.txt ${race[*]}
polyscene, a material table that is not there|0|polyscene: warning: cannot read the material table tables/none: $black|polyscene --data nomat --materials tables/none ${race[*]}
polyscene, a car shape it cannot find|1|polyscene: car shape did not load: STSLNA.3SH|polyscene --data tables ${race[*]}
shapetool icon without defmat.txt|0|shapetool: warning: no defmat.txt in @: $black|shapetool icon car.3sh -o icon.tga
shapetool icon --materials|0||shapetool icon car.3sh --materials tables/defmat.txt -o icon.tga
shapetool export without defmat.txt|0|shapetool: warning: no defmat.txt in @: $black|shapetool export car.3sh -o car.glb
EOF

# The race with every input where the commands look: no warning at all, and
# the same picture as the one read through --data and --materials.
fresh "race inputs in the current directory"
cp tables/*.* data/STSLNA.3SH .
expect 0 "" -- "$bin/polyscene" -o here.tga "${race[@]}"
expect 0 "" -- "$bin/scenedump" race1
expect 0 "" -- "$bin/polyscene" --data nomat --materials tables/defmat.txt -o there.tga "${race[@]}"
cmp -s here.tga there.tga || fail "--data gives another picture than the current directory"
done_case

# A player's paint job (the replay's byte plus 1) beyond the five of its car
# is drawn as paint job 1, and said once by each command that shows the race.
fresh "race paint job beyond the car's"
cp tables/*.* data/STSLNA.3SH .
printf 'SLNB\010' > race1/BRAVO.RPL
expect 0 "scenedump: warning: player 2: paint job 9 is beyond the car's 5: drawn as paint job 1" -- "$bin/scenedump" race1
expect 0 "polyscene: warning: player 2: paint job 9 is beyond the car's 5: drawn as paint job 1" -- "$bin/polyscene" "${race[@]}"
printf 'SLNB\004' > race1/BRAVO.RPL
expect 0 "" -- "$bin/polyscene" "${race[@]}"
done_case

# polysnap's options: only an exact option is one, "--" ends them, and
# anything else keeps its old meaning.
fresh "polysnap options"
cp tables/defmat.txt .
expect 0 "" -- "$bin/polysnap" car.3sh
plain=$(digest car.tga)
expect 0 "" -- "$bin/polysnap" --turn 0 --zoom 1 -o same.tga car.3sh
[ "$(digest same.tga)" = "$plain" ] || fail "--turn 0 --zoom 1 is not the default picture"
expect 0 "" -- "$bin/polysnap" --turn 90 -o turned.tga car.3sh
expect 0 "" -- "$bin/polysnap" --zoom 2 -o far.tga car.3sh
[ "$(digest turned.tga)" != "$plain" ] && [ "$(digest far.tga)" != "$plain" ] || fail "--turn or --zoom changed nothing"
is_tga turned.tga
cp car.3sh ./-h
expect 0 "" -- "$bin/polysnap" -- -h 1 16 10
is_tga ./-h.tga
expect 0 "" -- "$bin/polysnap" -h
grep -q -- '--turn DEG' out.txt || fail "-h lists no options: $(cat out.txt)"
[ ! -e .tga ] || fail "-h drew a picture"
while IFS='|' read -r want args; do
  eval "words=($args)"
  expect 1 "$want" -- "$bin/polysnap" "${words[@]}"
done <<'EOF'
polysnap: option -o needs a value (try --help)|-o
polysnap: bad zoom (want 0.25 to 8): 9 (try --help)|--zoom 9 car.3sh
polysnap: bad zoom (want 0.25 to 8): 0 (try --help)|--zoom 0 car.3sh
polysnap: bad turn (want degrees, such as 90 or -22.5): left (try --help)|--turn left car.3sh
polysnap: bad turn (want degrees, such as 90 or -22.5): nan (try --help)|--turn nan car.3sh
polysnap: empty name for --materials (try --help)|--materials '' car.3sh
EOF
# Not exactly an option: the shape file, as before.
for word in -x --Help -o=a.tga --turn=5; do
  expect 1 "" -- "$bin/polysnap" "$word" car.3sh
  grep -qxF "Could not open file $word" out.txt || fail "$word: $(cat out.txt)"
done
# After the shape file, words keep their places: "-o" is a paint job of 0.
expect 0 "" -- "$bin/polysnap" car.3sh -o
[ "$(digest car.tga)" = "$plain" ] || fail "a word after the shape file was taken as an option"
done_case

# --version: "<program> 0.4.0", with the revision when built from a checkout.
fresh "version lines"
programs=(polysnap scenedump polyscene)
[ -x "$bin/polyview" ] && programs+=(polyview)
[ -n "$have_shapetool" ] && programs+=(shapetool)
version=$(sed -n 's/^project(polysnap VERSION \([0-9.]*\) .*/\1/p' "$src/CMakeLists.txt")
[ -n "$version" ] || fail "no project version in CMakeLists.txt"
for program in "${programs[@]}"; do
  expect 0 "" -- "$bin/$program" --version
  [ "$(wc -l < out.txt)" = 1 ] || fail "$program --version: $(cat out.txt)"
  grep -qE "^$program ${version//./\\.}( \\(git [0-9a-f]{4,}\\))?\$" out.txt || fail "$program --version: $(cat out.txt)"
done
if git -C "$src" rev-parse --short HEAD > /dev/null 2>&1; then
  grep -q "(git " out.txt || fail "built from a checkout, but no revision: $(cat out.txt)"
fi
done_case

# A frame past the race's end is refused where a picture needs one; the
# last frame is not. scenedump keeps the loader's rule.
fresh "frames past the end"
cp tables/*.* data/STSLNA.3SH .
for program in polyscene polyview; do
  [ -x "$bin/$program" ] || continue
  expect 1 "$program: frame 200 is after the race's last frame 199" -- "$bin/$program" --frame 200 "${race[@]}"
done
[ ! -e scene.tga ] || fail "a picture past the end was written"
expect 0 "" -- "$bin/polyscene" --frame 199 "${race[@]}"
expect 0 "" -- "$bin/scenedump" --frame 500 race1
done_case

# An output whose folder is missing says which folder.
fresh "outputs into a missing folder"
cp tables/*.* data/STSLNA.3SH .
while IFS='|' read -r want command; do
  eval "args=($command)"
  if [ "${args[0]}" = shapetool ] && [ -z "$have_shapetool" ]; then continue; fi
  expect 1 "$want" -- "$bin/${args[0]}" "${args[@]:1}"
  [ ! -e frames ] && [ ! -e no ] || fail "${args[0]} made the folder"
done <<EOF
polysnap: frames/car.tga: directory frames/ does not exist|polysnap -o frames/car.tga car.3sh
polyscene: frames/scene.tga: directory frames/ does not exist|polyscene -o frames/scene.tga ${race[*]}
polyscene: frames/scene_00000.tga: directory frames/ does not exist|polyscene --frames 0:3 -o frames/scene.tga ${race[*]}
shapetool: no/such/icon.tga: directory no/such/ does not exist|shapetool icon car.3sh -o no/such/icon.tga
EOF
done_case
echo "first tries: ok"
