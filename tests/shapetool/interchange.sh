#!/usr/bin/env bash
# Models as a 3D tool sees them: life-size exports that record their unit,
# imports that check the size, a model of many objects as one entry, colours
# matched only to materials of their kind and reported, wheels and spheres
# fitted from named objects, and OBJ faces kept apart from lines and points.
source "$(dirname "$0")/common.bash"
cp "$src/examples/car.3sh" "$src/examples/defmat.txt" .

# 1. Life-size: 20 m per scene unit unless asked, recorded in the asset and
# in the entry's extras (a 3D tool may keep only the one).
python3 - <<'PY'
from fixtures import *
open("wheel.3sh", "wb").write(archive([("car1", record([(30, 20, 40), (30, 20, 80), (30, 60, 40),
                                                          (10, 20, 40), (10, 20, 80), (10, 60, 40)],
                                                         [(12, 0, [12], [0, 1, 2, 3, 4, 5])])),
                                       ]))
PY
for unit in "" 1 2.5; do
  st export car.3sh ${unit:+--unit $unit} -o car.gltf
  python3 - "${unit:-20}" <<'PY'
import json, sys
unit = float(sys.argv[1])
g = json.load(open("car.gltf"))
assert g["asset"]["extras"]["unit"] == unit, g["asset"]
length = max(a["max"][2] for a in g["accessors"]) - min(a["min"][2] for a in g["accessors"])
assert abs(length - 110 / 512 * unit) < 1e-6, length
PY
  st import car.gltf -o back.3sh
  cmp car.3sh back.3sh || fail "an export at --unit ${unit:-20} did not come back exactly"
done
# An export made before the unit was recorded was at a metre per unit.
st export car.3sh --unit 1 -o old.gltf
python3 -c '
import json; g = json.load(open("old.gltf")); del g["asset"]["extras"]; del g["nodes"][0]["extras"]["unit"]
json.dump(g, open("old.gltf", "w"))'
st import old.gltf -o old.3sh 2>err.txt
cmp car.3sh old.3sh || fail "an export without a unit did not come back exactly"
[ ! -s err.txt ] || fail "an unedited export said: $(cat err.txt)"

# 2. A model of six objects, made in metres as a car is: one entry, car1,
# that polysnap draws; named wheels and a sphere become primitives.
python3 - <<'PY'
from fixtures import cylinder, metres
lines = ["mtllib six.mtl"]
count = 0
def obj(name, material, vertices, faces):
    global count
    lines.append(f"o {name}")
    for v in vertices:
        lines.append("v %.6f %.6f %.6f" % metres(v))
    lines.append(f"usemtl {material}")
    for f in faces:
        lines.append("f " + " ".join(str(count + 1 + i) for i in f))
    count += len(vertices)
# A body 4.3 m long: a box in file units of the example car's size.
box = [(x, y, z) for x in (-29, 29) for y in (-55, 55) for z in (10, 40)]
quads = [[0, 1, 3, 2], [4, 6, 7, 5], [0, 4, 5, 1], [2, 3, 7, 6], [0, 2, 6, 4], [1, 5, 7, 3]]
obj("Body", "purple", box, quads)
for name, x, y in (("Wheel.FL", 29, 34), ("wheel_FR", -29, 34), ("TYRE_RL", 29, -34), ("tire.rr", -29, -34)):
    inner = 27 if x > 0 else -27
    v, f = cylinder((x, y, 8), (inner, y, 8), 8)
    obj(name, "rubber", v, f)
# A sphere: the corners of an octahedron around (0, -6, 40), radius 6.
c = (0, -6, 40)
octa = [(c[0] + dx, c[1] + dy, c[2] + dz) for dx, dy, dz in
        ((6, 0, 0), (-6, 0, 0), (0, 6, 0), (0, -6, 0), (0, 0, 6), (0, 0, -6))]
obj("Sphere.001", "glass", octa, [[4, 0, 2], [4, 2, 1], [4, 1, 3], [4, 3, 0], [5, 2, 0], [5, 1, 2], [5, 3, 1], [5, 0, 3]])
open("six.obj", "w").write("\n".join(lines) + "\n")
open("six.mtl", "w").write("newmtl purple\nKd 0.5 0 0.5\nnewmtl rubber\nKd 0.0627 0.0627 0.0627\n"
                           "newmtl glass\nKd 0.16 0.24 0.31\nd 0.4\n")
PY
st import six.obj -o six.3sh 2>err.txt || fail "six.obj: $(cat err.txt)"
st list six.3sh >six.txt
grep -q '^1 entry' six.txt && grep -q '^car1 ' six.txt || fail "six.obj is not one entry car1: $(head -3 six.txt)"
grep -q '0 triangles, 6 polygons (6 of 4 corners), 1 sphere, 4 wheels' six.txt || fail "six.obj: $(grep primitives six.txt)"
grep -q 'box (file units): x -29 to 29, y -55 to 55, z 8 to 46' six.txt || fail "six.obj: $(grep 'file units' six.txt)"
"$bin/polysnap" -o six.tga six.3sh 2>/dev/null
python3 - <<'PY' || fail "polysnap drew nothing of six.obj"
from fixtures import read_tga
w, h, _, rows, _ = read_tga("six.tga")
shown = sum(tuple(p[:3]) != (255, 0, 255) for r in rows for p in r)
assert shown > w * h // 10, shown
PY
# One report line per material; a colour far from every opaque material
# says so. Purple is no grill, the see-through blue is the glass, the near
# black tyre an opaque black (18), not the grill (15) of its very colour.
python3 - <<'PY' || fail "the material report: $(cat err.txt)"
lines = open("err.txt").read().splitlines()
report = [l for l in lines if l.startswith("shapetool: material ")]
assert len(report) == 3, lines
assert 'material "glass" #293D4F alpha 0.40: mat13 #283C50' in report[2], report
assert 'material "purple" #800080: mat6 #8C1414' in report[0], report
assert 'material "rubber" #101010: mat18 #0A0A0A' in report[1], report
warnings = [l for l in lines if l.startswith("shapetool: warning: ")]
assert len(warnings) == 1 and 'material "purple" #800080 is a poor match for mat6' in warnings[0], warnings
PY
python3 - <<'PY' || fail "six.obj's materials"
from fixtures import entry_data, primitives
p = primitives(entry_data("six.3sh")[0][1])
assert {m for t, _, (m,), _ in p if t == 12} == {18} and {m for t, _, (m,), _ in p if t == 11} == {13}, p
assert {m for t, _, (m,), _ in p if 4 <= t <= 10} == {6}, p
PY
st import six.obj --library -o library.3sh
[ "$(st list library.3sh | head -1)" = "6 entries" ] || fail "--library: $(st list library.3sh | head -1)"
st import six.obj --name body -o named.3sh 2>/dev/null
st list named.3sh | grep -q '^body ' || fail "--name body: $(st list named.3sh | head -3)"

# 3. A wheel fitted from a cylinder the test makes has the exporter's
# layout, and draws as the same wheel written by hand.
python3 - <<'PY'
from fixtures import cylinder, metres
v, f = cylinder((30, 20, 40), (10, 20, 40), 40, segments=32)
text = "o wheel\n" + "".join("v %.6f %.6f %.6f\n" % metres(p) for p in v)
text += "usemtl mat12\n" + "".join("f " + " ".join(str(i + 1) for i in face) + "\n" for face in f)
open("cylinder.obj", "w").write(text)
PY
st import cylinder.obj -o cylinder.3sh 2>/dev/null
python3 - <<'PY' || fail "the fitted wheel: $(st list cylinder.3sh)"
from fixtures import entry_data, primitives
p = primitives(entry_data("cylinder.3sh")[0][1])
want = [(30, 20, 40), (30, 20, 80), (30, 60, 40), (10, 20, 40), (10, 20, 80), (10, 60, 40)]
assert len(p) == 1 and p[0][0] == 12 and p[0][2] == [12], p
assert all(abs(a - b) <= 1 for u, w in zip(p[0][3], want) for a, b in zip(u, w)), p[0][3]
PY
"$bin/polysnap" -o fitted.tga cylinder.3sh 320 200 2>/dev/null
"$bin/polysnap" -o by_hand.tga wheel.3sh 320 200 2>/dev/null
cmp fitted.tga by_hand.tga || fail "the fitted wheel draws otherwise than the one written by hand"
python3 - <<'PY' || fail "the wheel is not in the picture"
from fixtures import read_tga
w, h, _, rows, _ = read_tga("fitted.tga")
assert sum(tuple(p[:3]) != (255, 0, 255) for r in rows for p in r) > w * h // 20
PY
# A "wheel" that is no cylinder is said so, and stays triangles.
python3 - <<'PY'
from fixtures import metres
box = [(x, y, z) for x in (0, 20) for y in (0, 80) for z in (0, 30)]
text = "o wheel_flat\n" + "".join("v %.6f %.6f %.6f\n" % metres(p) for p in box)
text += "f 1 2 4 3\nf 5 7 8 6\nf 1 5 6 2\nf 3 4 8 7\nf 1 3 7 5\nf 2 6 8 4\n"
open("flat.obj", "w").write(text)
PY
st import flat.obj -o flat.3sh 2>err.txt
grep -q '^shapetool: warning: object "wheel_flat" is imported as triangles, not as a wheel: it is 30 by 80 file units across its axle, not round$' err.txt ||
  fail "flat wheel: $(cat err.txt)"
st list flat.3sh | grep -q '6 polygons (6 of 4 corners), 0 spheres, 0 wheels' || fail "flat wheel: $(st list flat.3sh | grep primitives)"

# 4. Size: a model smaller than a pixel, or far larger than the picture,
# gets one warning with its size; one out of range is refused with a
# --scale that fits.
printf 'v 0 0 0\nv 0.001 0 0\nv 0 0.001 0\nf 1 2 3\n' >tiny.obj
st import tiny.obj -o tiny.3sh 2>err.txt
grep -q '^shapetool: warning: the model is 0.001 x 0.001 x 0 m .*less than a pixel' err.txt || fail "tiny: $(cat err.txt)"
[ "$(grep -c warning err.txt)" = 1 ] || fail "tiny: $(cat err.txt)"
printf 'v 0 0 0\nv 400 0 0\nv 0 400 0\nf 1 2 3\n' >house.obj
st import house.obj -o house.3sh 2>err.txt
grep -q '^shapetool: warning: the model is 400 x 400 x 0 m .*times as wide as the car picture' err.txt || fail "house: $(cat err.txt)"
st import house.obj --scale 0.01 -o house.3sh 2>err.txt
! grep -q 'warning: the model' err.txt || fail "house at --scale 0.01: $(cat err.txt)"

# 5. OBJ: an entry's faces in one object, its lines and points in their
# own, so a viewer shows the faces, and each wheel and sphere an object
# named for it; import joins them back.
st export car.3sh -o car.obj
python3 - <<'PY' || fail "car.obj's objects: $(grep '^o ' car.obj)"
kinds = {}
current = None
for line in open("car.obj"):
    w = line.split()
    if w and w[0] == "o":
        current = w[1]
        kinds[current] = set()
    elif w and w[0] in ("f", "l", "p"):
        kinds[current].add(w[0])
assert kinds == {"car1": {"f"}, "car1.lines": {"l"}, "car1.points": {"p"}, "wheel1": {"f"}, "wheel2": {"f"},
                 "wheel3": {"f"}, "wheel4": {"f"}, "sphere1": {"f"}}, kinds
PY
st import car.obj -o back.3sh 2>err.txt
cmp car.3sh back.3sh || fail "the OBJ of three objects did not come back exactly"
[ ! -s err.txt ] || fail "an unedited OBJ said: $(cat err.txt)"
# An edited one joins them too, into the entry it came from.
sed -i '0,/^v /s/^v \(\S*\) \(\S*\) /v \1 1 /' car.obj
st import car.obj -o edited.3sh 2>/dev/null
st list edited.3sh | grep -q '^1 entry' && st list edited.3sh | grep -q '1 point, 3 lines, 38 triangles' ||
  fail "an edited OBJ: $(st list edited.3sh | head -5)"
# An OBJ from another tool carries no extras: import says what it cannot
# bring back, naming lines and points only when the file has none.
grep -v '^#' car.obj > plain.obj
grep -v '^#\|^l \|^p ' car.obj > bare.obj
for c in "plain.obj|paint jobs 2 and up" "bare.obj|lines, points and paint jobs 2 and up"; do
  st import "${c%%|*}" -o plain.3sh 2>err.txt
  grep -qx "shapetool: entry car1: ${c#*|} are not in an OBJ file; every paint job takes these colours" err.txt ||
    fail "${c%%|*}: $(head -2 err.txt)"
done
# 6. Paint jobs: every one a material variant ("paint 1" ...), each
# material carrying its table in extras; a file with variants only comes
# back with its paint jobs from them, and the extras win where both are.
st export car.3sh -o car.gltf
python3 - <<'PY'
import json
g = json.load(open("car.gltf"))
names = [v["name"] for v in g["extensions"]["KHR_materials_variants"]["variants"]]
assert names == [f"paint {j}" for j in range(1, 6)] and g["extensionsUsed"] == ["KHR_materials_variants"], g["extensions"]
for m in g["materials"]:
    m["extras"].pop("paint_jobs", None)
json.dump(g, open("variants.gltf", "w"))
# Both, disagreeing: the extras' table is the one taken.
g = json.load(open("car.gltf"))
for mesh in g["meshes"]:
    for p in mesh["primitives"]:
        for mapping in p.get("extensions", {}).get("KHR_materials_variants", {}).get("mappings", []):
            mapping["material"] = 0
g["nodes"][0]["extras"]["geometry_digest"] = "0" * 16  # rebuilt, not given back
json.dump(g, open("both.gltf", "w"))
PY
st list car.3sh | grep '^  paint job ' >want.txt
for f in variants both; do
  st import $f.gltf -o $f.3sh 2>/dev/null || fail "$f.gltf did not import"
  st list $f.3sh | grep '^  paint job ' | diff - want.txt >/dev/null || fail "$f.gltf: $(st list $f.3sh | grep '^  paint job ')"
done
echo "interchange: all cases passed"
