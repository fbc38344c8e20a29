#!/usr/bin/env bash
# icon: every 8x8 block of polysnap's 480x320 picture of the car becomes one
# icon pixel with alpha 255 - 4n for n keyed pixels (0 when all 64 are) and
# the colour sums over the whole block; convert: 32 -> 8 -> 32 of a picture
# in level-palette colours is lossless, and what it writes opens in Pillow.
source "$(dirname "$0")/common.bash"
cp "$src/examples/car.3sh" "$src/examples/defmat.txt" .

for paint in 1 4; do
  st icon car.3sh $paint -o icon.tga
  "$bin/polysnap" car.3sh $paint 480 320
  python3 - $paint <<'PY'
import sys
from fixtures import read_tga
w, h, depth, icon, _ = read_tga("icon.tga")
assert (w, h, depth) == (60, 40, 32), (w, h, depth)
_, _, _, big, _ = read_tga("car.tga")
seen = set()
for r in range(40):
    for c in range(60):
        sums, keyed = [0, 0, 0], 0
        for y in range(8 * r, 8 * r + 8):
            for x in range(8 * c, 8 * c + 8):
                b, g, red = big[y][x][:3]
                if (red, g, b) == (255, 0, 255):
                    keyed += 1
                else:
                    sums = [sums[0] + b, sums[1] + g, sums[2] + red]
        alpha = 0 if keyed == 64 else 255 - 4 * keyed
        want = bytes([sums[0] >> 6, sums[1] >> 6, sums[2] >> 6, alpha])
        assert icon[r][c] == want, (sys.argv[1], r, c, icon[r][c], want)
        seen.add("all keyed" if keyed == 64 else "none keyed" if keyed == 0 else "partly keyed")
assert seen == {"all keyed", "none keyed", "partly keyed"}, seen
PY
done
# Paint job 0 is the default one, as polysnap takes it.
st icon car.3sh 0 -o zero.tga
st icon car.3sh -o default.tga
cmp zero.tga default.tga || fail "icon paint job 0 differs from the default paint job"

# A picture in level-palette colours, with alpha 255 (8-bit pixels have no
# alpha): through 8 bits and back it is the same, pixel for pixel.
python3 - <<'PY'
from fixtures import write_tga32
levels = [round(n * 36.4) for n in range(8)]
rows = []
for y in range(16):
    rows.append([(85 * ((x + y) % 4), levels[(x * 3 + y) % 8], levels[(x + 5 * y) % 8], 255) for x in range(37)])
write_tga32("levels.tga", rows)
PY
st convert levels.tga --depth 8 -o eight.tga
st convert eight.tga --depth 32 -o back.tga
st convert levels.tga --depth 16 -o sixteen.tga
python3 - <<'PY'
from fixtures import read_tga
_, _, _, a, _ = read_tga("levels.tga")
w, h, depth, b, _ = read_tga("back.tga")
assert (w, h) == (37, 16) and depth in (24, 32)
assert [[p[:3] for p in row] for row in a] == [[p[:3] for p in row] for row in b]
_, _, depth8, _, cmap = read_tga("eight.tga")
assert depth8 == 8 and len(cmap) == 256 and cmap[255] == (255, 255, 255)
PY

# 16 bits is 1-5-5-5 in the file: the car's picture and every 5-bit level
# of each channel come back, through the project's reader, as each pixel's
# 5-5-5 colour; 32 -> 16 -> 32 keeps every colour within the 5-bit step.
"$bin/polysnap" car.3sh 1 96 60
mv car.tga car32.tga
python3 - <<'PY'
from fixtures import write_tga32
rows = [[(8 * ((x + y) % 32) + 7 * (y & 1), 8 * x + 4 * (y >> 1 & 1), 8 * y + (x % 8), 255) for x in range(32)]
        for y in range(32)]
write_tga32("steps.tga", rows)
PY
for picture in car32 steps; do
  st convert $picture.tga --depth 16 -o $picture-16.tga
  st convert $picture-16.tga --depth 32 -o $picture-back.tga
  python3 - $picture <<'PY'
import sys
from fixtures import read_tga
name = sys.argv[1]
_, _, _, a, _ = read_tga(name + ".tga")
w, h, depth, s, _ = read_tga(name + "-16.tga")
assert depth == 16, depth
_, _, _, b, _ = read_tga(name + "-back.tga")
for y, row in enumerate(a):
    for x, p in enumerate(row):
        v = int.from_bytes(s[y][x], "little")
        assert v >> 15 == 1, (name, x, y, "attribute bit clear")
        five = tuple(c >> 3 for c in p[:3])
        assert (v & 31, v >> 5 & 31, v >> 10 & 31) == five, (name, x, y, p, hex(v))
        back = b[y][x][:3]
        assert tuple(c >> 3 for c in back) == five and all(0 <= c - d < 8 for c, d in zip(p[:3], back)), (name, x, y, p, back)
PY
done

if python3 -c 'import PIL' 2>/dev/null; then
  python3 - <<'PY'
from PIL import Image
from fixtures import read_tga
for name, mode in (("eight.tga", "P"), ("sixteen.tga", None), ("back.tga", None), ("icon.tga", "RGBA")):
    im = Image.open(name)
    im.load()
    assert im.size in ((37, 16), (60, 40)), (name, im.size)
    assert mode is None or im.mode == mode, (name, im.mode)
# Pillow reads the 16-bit files as each pixel's 5-5-5 colour.
for name in ("car32", "steps"):
    _, _, _, rows, _ = read_tga(name + ".tga")
    im = Image.open(name + "-16.tga").convert("RGB")
    for y, row in enumerate(rows):
        for x, p in enumerate(row):
            got = tuple(c >> 3 for c in im.getpixel((x, y)))
            assert got == (p[2] >> 3, p[1] >> 3, p[0] >> 3), (name, x, y, got, p)
# Pillow sees the same colours as the file's own map.
im = Image.open("eight.tga").convert("RGB")
_, _, _, rows, _ = read_tga("levels.tga")
assert all(im.getpixel((x, y)) == tuple(reversed(rows[y][x][:3])) for y in range(16) for x in range(37))
PY
else
  skip_test "Pillow not installed (Debian package python3-pil)"
fi
echo "pictures: icon blocks and conversions agree"
