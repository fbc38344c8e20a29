#!/usr/bin/env bash
# A real 3D tool in the loop: Debian's Blender, headless, in one process for
# every step (tests/shapetool/blender_steps.py). The example car and the
# race cars, exported by shapetool, imported into Blender and exported
# again unedited, come back with their primitives (lines and points from the
# extras when Blender drops them) and every paint job (from the materials'
# extras) and draw as before in each; without extras and
# through OBJ the named wheels and spheres come back; an edited car keeps
# its solids and says what its materials became; a car made in Blender
# imports with four wheel primitives, and with a body of thousands of faces
# under --fit; a car of fan polygons, edited, comes back as fans. Agreement
# is counted over the pixels
# where either picture shows the car.
source "$(dirname "$0")/common.bash"
need_command blender blender
cp "$src/examples/car.3sh" "$src/examples/defmat.txt" .
cp "$src/examples/race/STSLNA.3SH" stslna.3sh
cp "$src/examples/race/STSLNB.3SH" stslnb.3sh
cars=(car stslna stslnb)
for c in "${cars[@]}"; do st export "$c.3sh" -o "$c.glb"; done
# A car of more triangles than a record's primitives: fans, as an import packs them.
python3 -c 'from fixtures import *; open("fans.obj", "w").write(obj_model("body", *ellipsoid(15, 16), ["mat1"] * 448))'
st import fans.obj -o fans.3sh 2>/dev/null || fail "fans.obj did not import"
st export fans.3sh -o fans.glb
# Debian's numpy has no numpy.bool, which the glTF add-on still asks for.
blender -b --factory-startup --python-expr "import numpy; numpy.bool = bool; import runpy, sys; runpy.run_path('$src/tests/shapetool/blender_steps.py')" \
  -- "$work" "${cars[@]}" >blender.txt 2>&1 || fail "blender: $(tail -5 blender.txt)"
for f in car.extras.glb fans.edited.glb made.glb dense.glb car.obj; do [ -s "$f" ] || fail "blender wrote no $f: $(tail -5 blender.txt)"; done

# counts ARCHIVE: points lines triangles-or-polygons-as-triangles spheres wheels
counts() {
  python3 - "$1" <<'PY'
import sys
from fixtures import entry_data, primitives
p = primitives(entry_data(sys.argv[1])[0][1])
kind = lambda t: sum(1 for q in p if q[0] == t)
print(kind(1), kind(2), sum(q[0] - 2 for q in p if 3 <= q[0] <= 10), kind(11), kind(12))
PY
}
# agreement A.tga B.tga: the share (%) of the pixels showing the car in
# either picture that are the same in both.
agreement() {
  python3 - "$1" "$2" <<'PY'
import sys
from fixtures import read_tga
a, b = read_tga(sys.argv[1])[3], read_tga(sys.argv[2])[3]
car = same = 0
for ra, rb in zip(a, b):
    for pa, pb in zip(ra, rb):
        if tuple(pa[:3]) != (255, 0, 255) or tuple(pb[:3]) != (255, 0, 255):
            car += 1
            same += tuple(pa[:3]) == tuple(pb[:3])
print(f"{100 * same / max(car, 1):.2f} {car - same} {car}")
PY
}
# check_pictures ORIGINAL BACK LEAST [PAINT...]: at 640x480, paint job 1
# unless others are named.
check_pictures() {
  local original=$1 back=$2 least=$3 paint
  shift 3
  for paint in "${@:-1}"; do
    "$bin/polysnap" -o a.tga "$original" "$paint" 640 480 2>/dev/null
    "$bin/polysnap" -o b.tga "$back" "$paint" 640 480 2>/dev/null
    read -r share differ car <<<"$(agreement a.tga b.tga)"
    python3 -c "import sys; sys.exit(not $share >= $least)" ||
      fail "$back paint job $paint: $share % of $car car pixels agree ($differ differ), under $least %"
    echo "$back: paint job $paint agrees on $share % of $car car pixels ($differ differ)"
  done
}
# paint_jobs ARCHIVE: J of its first entry.
paint_jobs() { python3 -c 'import sys; from fixtures import entry_data; print(entry_data(sys.argv[1])[0][1][2])' "$1"; }

for c in "${cars[@]}"; do
  want=$(counts "$c.3sh")
  st import "$c.extras.glb" -o "$c.extras.3sh" 2>err.txt || fail "$c.extras.glb: $(cat err.txt)"
  [ "$(counts "$c.extras.3sh")" = "$want" ] || fail "$c through Blender with extras: $(counts "$c.extras.3sh"), not $want"
  grep -q 'lines and .* points restored from its extras' err.txt || fail "$c.extras.glb: no word of the restored lines: $(cat err.txt)"
  jobs=$(paint_jobs "$c.3sh")
  [ "$(paint_jobs "$c.extras.3sh")" = "$jobs" ] || fail "$c through Blender: $(paint_jobs "$c.extras.3sh") paint jobs, not $jobs"
  check_pictures "$c.3sh" "$c.extras.3sh" 99 $(seq "$jobs")
  st import "$c.plain.glb" -o "$c.plain.3sh" 2>err.txt || fail "$c.plain.glb: $(cat err.txt)"
  read -r _ _ _ spheres wheels <<<"$want"
  read -r _ _ _ got_spheres got_wheels <<<"$(counts "$c.plain.3sh")"
  [ "$got_spheres $got_wheels" = "$spheres $wheels" ] || fail "$c without extras: $got_spheres spheres, $got_wheels wheels"
  check_pictures "$c.3sh" "$c.plain.3sh" 95
  st import "$c.obj" -o "$c.obj.3sh" 2>err.txt || fail "$c.obj: $(cat err.txt)"
  read -r _ _ _ got_spheres got_wheels <<<"$(counts "$c.obj.3sh")"
  [ "$got_spheres $got_wheels" = "$spheres $wheels" ] || fail "$c through OBJ: $got_spheres spheres, $got_wheels wheels"
  check_pictures "$c.3sh" "$c.obj.3sh" 95
done

# Edited: raised and recoloured, it keeps its solids, lines and point, and
# reports each material, the recoloured one with its new colour (the
# material stands for its table number, carried in its extras).
st import car.edited.glb -o edited.3sh 2>err.txt || fail "car.edited.glb: $(cat err.txt)"
[ "$(counts edited.3sh)" = "$(counts car.3sh)" ] || fail "the edited car: $(counts edited.3sh), not $(counts car.3sh)"
[ "$(paint_jobs edited.3sh)" = "$(paint_jobs car.3sh)" ] || fail "the edited car has $(paint_jobs edited.3sh) paint jobs"
# 10 cm is 2.56 file units at 20 m per scene unit: z 6 to 46 becomes 9 to 49.
st list edited.3sh | grep -q 'z 9 to 49' || fail "the edited car was not raised 10 cm: $(st list edited.3sh | grep 'file units')"
grep -q '^shapetool: material "mat1" #3FBC3F: mat1 #C81E1E by its extras$' err.txt ||
  fail "the recoloured material is not reported: $(cat err.txt)"
[ "$(grep -c '^shapetool: material ' err.txt)" = "$(python3 -c '
import json, struct
b = open("car.edited.glb", "rb").read()
g = json.loads(b[20:20 + struct.unpack_from("<I", b, 12)[0]])
print(len({p["material"] for m in g["meshes"] for p in m["primitives"]}))')" ] || fail "not every material is reported: $(cat err.txt)"

# The car of fans, raised in Blender, comes back as it was, one entry of
# fans again, 10 cm higher (z 6 to 32 becomes 9 to 35), and draws.
st import fans.edited.glb -o fans.back.3sh 2>err.txt || fail "fans.edited.glb: $(cat err.txt)"
python3 - <<'PY' || fail "the car of fans came back otherwise"
from fixtures import entry_data, primitives
entries = entry_data("fans.back.3sh")
assert len(entries) == 1 and entries[0][0] == b"car1", [e[0] for e in entries]
data = entries[0][1]
triangles = sum(p[0] - 2 for p in primitives(data) if 3 <= p[0] <= 10)
assert data[0] == 226 and data[1] < 255 and triangles == 448, (data[0], data[1], triangles)
PY
st list fans.back.3sh | grep -q 'z 9 to 35' || fail "the car of fans was not raised 10 cm: $(st list fans.back.3sh | grep 'file units')"
"$bin/polysnap" -o fans.tga fans.back.3sh 2>/dev/null
python3 - <<'PY' || fail "polysnap drew too little of the car of fans"
from fixtures import read_tga
w, h, _, rows, _ = read_tga("fans.tga")
assert sum(tuple(p[:3]) != (255, 0, 255) for r in rows for p in r) > w * h // 20
PY

# Made in Blender: a box car with four wheel cylinders.
st import made.glb -o made.3sh 2>err.txt || fail "made.glb: $(cat err.txt)"
[ "$(counts made.3sh | cut -d' ' -f4-)" = "0 4" ] || fail "made.glb: $(counts made.3sh) (points lines triangles spheres wheels)"
"$bin/polysnap" -o made.tga made.3sh 2>/dev/null
python3 - <<'PY' || fail "polysnap drew nothing of the car made in Blender"
from fixtures import read_tga
w, h, _, rows, _ = read_tga("made.tga")
assert sum(tuple(p[:3]) != (255, 0, 255) for r in rows for p in r) > w * h // 10
PY
# Made in Blender with a body of a few thousand faces: --fit makes it one
# record with its four wheels, and keeps its outline.
st import dense.glb -o dense.3sh 2>err.txt && fail "dense.glb fits without --fit: its body is not dense"
st import dense.glb --fit -o dense.3sh 2>err.txt || fail "dense.glb --fit: $(cat err.txt)"
[ "$(counts dense.3sh | cut -d' ' -f4-)" = "0 4" ] || fail "dense.glb: $(counts dense.3sh) (points lines triangles spheres wheels)"
python3 - <<'PY' || fail "dense.glb --fit: $(cat err.txt)"
import re
from fixtures import entry_data
data = entry_data("dense.3sh")[0][1]
assert data[0] <= 255 and data[1] <= 255, data[:2]
line = re.search(r"^shapetool: car1: fitted (\d+) → \d+ triangles .*; silhouette ([\d.]+) front, ([\d.]+) side, ([\d.]+) top$",
                 open("err.txt").read(), re.M)
assert int(line[1]) >= 3072 and min(float(f) for f in line.groups()[1:]) >= 0.9, line.group(0)
PY
echo "blender: all cases passed"
