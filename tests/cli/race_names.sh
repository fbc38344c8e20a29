#!/usr/bin/env bash
# Names from strangers in the race commands' messages: every name and path
# is escaped (a control byte never reaches the terminal) and a long one is
# cut to 200 bytes with its length shown, so each message is one short line.
set -euo pipefail
bin=$1
src=$2
source "$src/tests/support/optional_tool.sh"
source "$src/tests/support/cli_cases.sh"
copy_example_race "$src" .
esc=$(printf 'z\033]2;pwned\007.lib')
long=$(printf 'L%.0s' $(seq 100000))
cut="${long:0:200}… (100000 bytes)"
nl=$(printf 'a\nb')

# program | its arguments, one per line | the message after "PROGRAM: "
cases=(
  "scenedump|race1 scenery1.lib $esc|z\\x1b]2;pwned\\x07.lib: cannot open library archive"
  "polyscene|race1 scenery1.lib $esc|z\\x1b]2;pwned\\x07.lib: cannot open library archive"
  "polyview|race1 scenery1.lib $esc|z\\x1b]2;pwned\\x07.lib: cannot open library archive"
  "scenedump|race1 $long|$cut: cannot open library archive"
  "polyscene|race1 scenery1.lib $long|$cut: cannot open library archive"
  "scenedump|$nl|a\\x0ab: no such race directory"
  "polyscene|$long scenery1.lib|$cut: no such race directory"
  "scenedump|--$esc|unknown option: --z\\x1b]2;pwned\\x07.lib (try --help)"
  "polyscene|--size $esc race1 scenery1.lib|bad size (want WxH, 1 to 32767 each): z\\x1b]2;pwned\\x07.lib (try --help)"
  "polyscene|--frames $long race1 scenery1.lib|bad frame range (want A:B with 0 <= A <= B, or A:): $cut (try --help)"
  "polyscene|--frame $nl race1 scenery1.lib|bad frame number (want a whole number within 32 bits): a\\x0ab (try --help)"
  "polyview|--speed $esc race1 scenery1.lib|bad speed (want 0.25 to 8, such as 2 or 0.5): z\\x1b]2;pwned\\x07.lib (try --help)"
)
for row in "${cases[@]}"; do
  program=${row%%|*}
  rest=${row#*|}
  words=${rest%|*}
  case_name="$program ${words:0:60}"
  # The arguments are split at spaces only, so a newline stays in its word.
  IFS=' ' read -r -d '' -a args < <(printf '%s\0' "$words") || true
  expect 1 "$program: ${row##*|}" -- env -u DISPLAY -u WAYLAND_DISPLAY "$bin/$program" "${args[@]}"
  # scenedump still lists what did load; the pictures' commands write nothing.
  [ "$program" = scenedump ] || [ ! -s out.txt ] || fail "output on standard output"
  [ -z "$(find . -maxdepth 1 -name '*.tga')" ] || fail "a picture was written"
done

case_name="a refused output name"
mkdir "x${esc}_00000.tga"
expect 1 "polyscene: xz\\x1b]2;pwned\\x07.lib_00000.tga: output name chosen by the program is not a regular file" -- \
  "$bin/polyscene" --size 32x24 --frames 0:0 -o "x$esc.tga" race1 scenery1.lib scenery2.lib
