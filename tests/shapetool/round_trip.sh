#!/usr/bin/env bash
# import(export(x)) gives back x's entry byte for byte, through .glb, .gltf
# and .obj, for the example car, the race cars, a shape of every kind and one
# library entry (every library entry goes through in-process, in
# round_trip_test.cpp; the fuzz corpus has a script of its own, to run beside
# this); a mesh edited elsewhere is rebuilt from the mesh; a hand-written
# OBJ keeps its triangles through import and export.
source "$(dirname "$0")/common.bash"
cp "$src/examples/defmat.txt" .
python3 -c 'from fixtures import *; open("every_kind.3sh","wb").write(archive([("kind", every_kind())], b"HDR!"))'

python3 - "$src/examples/race/scenery1.lib" <<'PY'
import sys
from fixtures import archive, entry_data
name, data = entry_data(sys.argv[1])[0]
open("library_entry.3sh", "wb").write(archive([(name.decode("latin-1"), data)]))
PY

checked=0
round_trip_entries "glb gltf obj" "$src/examples/car.3sh" "$src"/examples/race/*.3SH every_kind.3sh library_entry.3sh
[ "$checked" -ge 15 ] || fail "only $checked round trips ran"
for one in "$src/examples/car.3sh" "$src/examples/race/STSLNA.3SH" every_kind.3sh; do
  st export "$one" --entry "$(python3 -c 'import sys; from fixtures import entry_data; print(entry_data(sys.argv[1])[0][0].rstrip(b"\0").decode())' "$one")" -o one.glb
  st import one.glb -o one.3sh
  cmp "$one" one.3sh || fail "$one: the one-entry archive did not come back whole"
done

# Edited elsewhere: the digest no longer matches, so the mesh is used.
python3 - <<'PY'
from fixtures import archive, record
v = [(0, 0, 0), (512, 0, 0), (512, 512, 0), (0, 512, 0), (256, 256, 300)]
p = [(4, 0, [1, 2], [0, 1, 2, 3]), (3, 1, [3, 4], [0, 1, 4]), (2, 0, [5, 6], [2, 4])]
open("box.3sh", "wb").write(archive([("car1", record(v, p, paint_jobs=2))]))
PY
st export box.3sh -o box.obj
sed -i '0,/^v /s/^v \(\S*\) \(\S*\) /v \1 0.5 /' box.obj
st import box.obj -o edited.3sh
! cmp -s box.3sh edited.3sh || fail "an edited OBJ came back as the original"
st list edited.3sh | grep -q 'z 0 to 300' || fail "the edit did not reach the record: $(st list edited.3sh)"
st list edited.3sh | grep -q 'y 0 to 512' || fail "the edit did not reach the record: $(st list edited.3sh)"
st export box.3sh -o box.gltf
python3 - <<'PY'
import json
g = json.load(open("box.gltf"))
g["materials"][0]["pbrMetallicRoughness"]["baseColorFactor"] = [0, 0, 1, 1]
json.dump(g, open("box.gltf", "w"))
PY
st import box.gltf -o recoloured.3sh
! cmp -s box.3sh recoloured.3sh || fail "a recoloured glTF came back as the original"
# Its materials stand for the record's material positions: every paint job
# comes back from their extras, the number they carry kept over the colour.
st list recoloured.3sh >recoloured.txt
grep -q 'J 2' recoloured.txt && grep -q 'paint job 1: materials 1 3 5$' recoloured.txt &&
  grep -q 'paint job 2: materials 2 4 6$' recoloured.txt || fail "a rebuilt glTF record: $(cat recoloured.txt)"
# Without those extras and the variants, a material is matched and the
# same in every job.
python3 - <<'PY'
import json
g = json.load(open("box.gltf"))
for m in g["materials"]:
    del m["extras"]
del g["extensions"], g["extensionsUsed"]
for p in g["meshes"][0]["primitives"]:
    p.pop("extensions", None)
json.dump(g, open("bare.gltf", "w"))
PY
st import bare.gltf -o bare.3sh 2>/dev/null
st list bare.3sh | grep -q 'J 2' && st list bare.3sh | grep -q 'paint job 2: materials 1 3 5$' ||
  fail "a rebuilt record of bare materials: $(st list bare.3sh)"

# An edited car keeps its wheels and sphere whole where the file still
# holds them as exported; the body comes back as triangles (two-sided ones
# once, though OBJ holds both sides), in the paint job it was exported in.
cp "$src/examples/car.3sh" .
st export car.3sh --paint 3 -o car.obj
sed -i '0,/^v /s/^v \(\S*\) \(\S*\) /v \1 4 /' car.obj
st import car.obj -o edited_car.3sh
st list edited_car.3sh >edited.txt
grep -q '1 point, 3 lines, 38 triangles, 0 polygons, 1 sphere, 4 wheels, 0 others' edited.txt &&
  grep -q 'paint job 1: materials 3 8 11 12 13 15 16 17 18 22 23 24' edited.txt &&
  grep -q 'z 6 to 102' edited.txt || fail "edited car: $(cat edited.txt)"
st export car.3sh -o car.glb
python3 - <<'PY'
import json, struct
# Move a corner of a tyre: that wheel no longer matches. Its node is named
# for it, so it is fitted as a wheel again; renamed, it stays triangles.
b = bytearray(open("car.glb", "rb").read())
length = struct.unpack_from("<I", b, 12)[0]
g = json.loads(b[20:20 + length])
data = 20 + length + 8
tyre = next(i for i, m in enumerate(g["materials"]) if m["name"] == "mat12")
p = next(p for mesh in g["meshes"] for p in mesh["primitives"] if p["material"] == tyre)
a = g["accessors"][p["attributes"]["POSITION"]]
at = data + g["bufferViews"][a["bufferView"]].get("byteOffset", 0)
x = struct.unpack_from("<f", b, at)[0]
struct.pack_into("<f", b, at, x + 0.01)
open("moved.glb", "wb").write(b)
tyre_node = b.index(b'"wheel1"', 20, 20 + length)
b[tyre_node:tyre_node + 8] = b'"whorl1"'
open("renamed.glb", "wb").write(b)
PY
st import moved.glb -o moved.3sh 2>/dev/null
st list moved.3sh | grep -q ' 1 sphere, 4 wheels' && st list moved.3sh | grep -q 'x -29 to 29, y -55 to 55, z 6 to 46' ||
  fail "moved wheel: $(st list moved.3sh | grep 'primitives\|file units')"
st import renamed.glb -o renamed.3sh 2>/dev/null
st list renamed.3sh | grep -q ' 1 sphere, 3 wheels' || fail "moved wheel, renamed: $(st list renamed.3sh | grep primitives)"

# A hand-written OBJ: triangles off the 1/512 grid, a two-sided material,
# a line and a point. Export of its import keeps every triangle, each with
# its winding, within the rounding to file units.
cat >hand.obj <<'OBJ'
# two objects, one of them with a two-sided material
mtllib hand.mtl
o body
v 0.1 0.2 0.3
v 0.5 0.2 0.3
v 0.1 0.7 0.3
v 0.1 0.2 -0.4001
usemtl red
f 1 2 3
f 1 3 4
usemtl mat7_two_sided
f 2/1/1 4/1/1 3/1/1
l 1 2
p 4
OBJ
printf 'newmtl red\nKd 0.8 0.1 0.1\n' >hand.mtl
# Made at a metre per scene unit.
st import hand.obj --name body --unit 1 -o hand.3sh
st list hand.3sh | grep -q '1 point, 1 line, 3 triangles' || fail "hand.obj: $(st list hand.3sh)"
st export hand.3sh --entry body --unit 1 -o again.obj
python3 - <<'PY'
def triangles(path):
    vs, out = [], []
    for line in open(path):
        w = line.split()
        if w and w[0] == "v":
            vs.append(tuple(float(x) for x in w[1:4]))
        elif w and w[0] == "f":
            t = [vs[int(c.split("/")[0]) - 1] for c in w[1:]]
            k = t.index(min(t))
            out.append(tuple(t[k:] + t[:k]))
    return out

def close(a, b):
    return all(abs(p - q) <= 0.5 / 512 + 1e-9 for u, v in zip(a, b) for p, q in zip(u, v))

want, got = triangles("hand.obj"), triangles("again.obj")
# The two-sided one comes back with its back face as well.
assert len(got) == 4, got
for t in want:
    assert any(close(t, g) for g in got), (t, got)
PY

# --unit is metres per scene unit and --scale a multiplier, the same both
# ways; the extras keep an unedited export exact at the size it was written.
st import hand.obj --name body --unit 1 -o one.3sh
st import hand.obj --name body --unit 1 --scale 0.5 -o half.3sh
st list one.3sh | grep -q 'box (file units): x -256 to -51, y -205 to 154, z 102 to 358' || fail "hand.obj: $(st list one.3sh | grep file)"
st list half.3sh | grep -q 'box (file units): x -128 to -26, y -102 to 77, z 51 to 179' || fail "--scale 0.5: $(st list half.3sh | grep file)"
st import hand.obj --name body --scale 20 -o twenty.3sh
cmp one.3sh twenty.3sh || fail "--unit 1 and --scale 20 over the default unit differ"
cp "$src/examples/car.3sh" .
st export car.3sh --scale 2 -o big.gltf
python3 -c 'import json; g = json.load(open("big.gltf")); assert g["asset"]["extras"] == {"unit": 20}, g["asset"]; assert max(a["max"][1] for a in g["accessors"]) == 46 / 512 * 20 * 2, g["accessors"][0]'
st import big.gltf --scale 0.5 -o big.3sh
cmp car.3sh big.3sh || fail "a scaled export did not come back exactly at the inverse --scale"
st export car.3sh --unit 1 -o metre.obj
grep -q '^#shapetool-extras unit 1$' metre.obj || fail "the OBJ export does not record its unit"
st import metre.obj -o metre.3sh
cmp car.3sh metre.3sh || fail "an export at --unit 1 did not come back exactly"
echo "round trip: $checked exports came back byte for byte"
