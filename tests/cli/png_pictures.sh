#!/usr/bin/env bash
# The commands' PNG pictures: a .png name (any case) writes PNG with the
# pixels of the TGA the same run writes, for polyscene's stills and
# numbered frames, polysnap's -o and shapetool's icon and convert; convert reads PNG
# back; a 16-bit PNG is refused with one line and no file.
set -euo pipefail
bin=$1
src=$2
source "$src/tests/support/optional_tool.sh"
need_program "$bin/shapetool" "needs libtinygltf-dev, nlohmann-json3-dev and libcli11-dev"
python=
for p in /usr/bin/python3 python3; do
  if "$p" -c 'import PIL' 2> /dev/null; then python=$p; break; fi
done
[ -n "$python" ] || skip_test "Pillow not installed (Debian package python3-pil)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$src/examples/race" "$work/run"
cp "$src/examples/car.3sh" "$src/examples/defmat.txt" "$work/"
cd "$work/run"
fail() { echo "FAIL: $*" >&2; exit 1; }
race=(race1 scenery1.lib scenery2.lib)

# same MODE A B: Pillow reads A in MODE, and A and B with the same pixels.
same() {
  "$python" - "$@" <<'PY' || fail "$2 against $3"
import sys
from PIL import Image
mode, a, b = sys.argv[1:]
x, y = Image.open(a), Image.open(b)
assert x.format == "PNG", (a, x.format)
assert x.mode == mode, (a, x.mode, mode)
assert x.size == y.size, (x.size, y.size)
assert x.convert("RGBA").tobytes() == y.convert("RGBA").tobytes(), (a, b)
PY
}

# Stills: keyed (RGBA), --background (RGB), and the name's case.
for c in "RGBA|" "RGB|--background 203040"; do
  mode=${c%%|*}
  # shellcheck disable=SC2206
  options=(${c#*|})
  "$bin/polyscene" --size 160x100 "${options[@]}" -o still.tga "${race[@]}"
  "$bin/polyscene" --size 160x100 "${options[@]}" -o still.PNG "${race[@]}"
  same "$mode" still.PNG still.tga
done

# Numbered frames keep the .png ending.
"$bin/polyscene" --size 96x64 --frames 3:5 -j 2 -o frame.png "${race[@]}"
"$bin/polyscene" --size 96x64 --frames 3:5 -j 2 -o frame.tga "${race[@]}"
for f in 00003 00004 00005; do same RGBA "frame_$f.png" "frame_$f.tga"; done

cd "$work"
"$bin/shapetool" icon car.3sh -o icon.png
"$bin/shapetool" icon car.3sh -o icon.tga
same RGBA icon.png icon.tga
"$bin/polysnap" car.3sh 3 64 40
# polysnap's -o picks PNG by the name too.
"$bin/polysnap" -o car.PNG car.3sh 3 64 40
same RGBA car.PNG car.tga
for depth in 8 32; do
  "$bin/shapetool" convert car.tga --depth $depth -o "c$depth.png"
  "$bin/shapetool" convert car.tga --depth $depth -o "c$depth.tga"
done
same P c8.png c8.tga
same RGBA c32.png c32.tga
# convert reads PNG, also under another name: the same picture comes back.
cp c32.png renamed.tga
"$bin/shapetool" convert renamed.tga --depth 32 -o back.tga
cmp back.tga c32.tga || fail "convert of a PNG differs from the TGA it was made from"
"$bin/shapetool" convert c8.png --depth 8 -o back8.tga
cmp back8.tga c8.tga || fail "convert of a palette PNG differs from the 8-bit TGA"

# 16 bits: refused as PNG, one line, no file.
status=0
"$bin/shapetool" convert car.tga --depth 16 -o c16.png 2> err.txt || status=$?
[ "$status" = 1 ] || fail "--depth 16 -o c16.png: status $status"
[ "$(wc -l < err.txt)" = 1 ] || fail "--depth 16 -o c16.png: $(cat err.txt)"
grep -q '16-bit' err.txt || fail "--depth 16 -o c16.png: $(cat err.txt)"
[ ! -e c16.png ] || fail "--depth 16 -o c16.png left a file"
echo "PNG pictures match their TGA"
