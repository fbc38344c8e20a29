#!/usr/bin/env bash
# shapetool's help, listing and the failures every subcommand shares: status
# 1, one line naming the file and the problem, no output file left behind.
source "$(dirname "$0")/common.bash"
cp "$src/examples/car.3sh" "$src/examples/defmat.txt" .

for sub in "" list export import icon convert; do
  # shellcheck disable=SC2086
  st $sub --help >help.txt 2>err.txt || fail "shapetool $sub --help exited $?"
  grep -q -i usage help.txt || fail "shapetool $sub --help printed no usage"
  [ ! -s err.txt ] || fail "shapetool $sub --help wrote to stderr"
done

# The listing of the example car, in both forms.
st list car.3sh >list.txt
grep -q '^car1  offset 0  bytes 907$' list.txt || fail "list: entry line: $(head -3 list.txt)"
grep -q 'V 68  P 26  J 5  (vertices, primitives, paint jobs)' list.txt || fail "list: counts"
grep -q '1 point, 3 lines, 0 triangles, 17 polygons (15 of 4 corners, 2 of 6 corners), 1 sphere, 4 wheels, 0 others' list.txt ||
  fail "list: primitives: $(grep primitives list.txt)"
grep -q 'paint job 2: materials 2 7 11 12 13 15 16 17 18 22 23 24' list.txt || fail "list: paint job 2"
grep -q 'box (file units): x -29 to 29, y -55 to 55, z 6 to 46' list.txt || fail "list: box"
st list --json car.3sh >list.json
python3 - <<'PY'
import json
e = json.load(open("list.json"))["entries"][0]
assert (e["name"], e["V"], e["P"], e["J"], e["bytes"]) == ("car1", 68, 26, 5, 907), e
assert e["primitives"]["wheels"] == 4 and e["primitives"]["polygons_by_corners"] == {"4": 15, "6": 2}
assert e["box_scene_units"]["max"][2] == 46 / 512 and e["problems"] == []
PY

# What is wrong with a record: cut short, an index beyond V, an odd name.
python3 - <<'PY'
from fixtures import archive, record
tri = record([(0, 0, 0), (1, 0, 0), (0, 1, 0)], [(3, 0, [1], [0, 1, 2]), (2, 0, [1], [0, 9])])
open("odd.3sh", "wb").write(archive([("car1", tri), ("c\x1b[", tri), ("\xff\"\\", tri), ("cut", tri[:20])]))
open("odd2.3sh", "wb").write(archive([("wal1", tri)]))
PY
st list odd.3sh >odd.txt
grep -q '1 primitive names a vertex index beyond V (first: primitive 2)' odd.txt || fail "list: index beyond V: $(cat odd.txt)"
grep -q '^c\\x1b\[  ' odd.txt || fail "list: name not escaped: $(cat odd.txt)"
grep -q 'cut short: the file ends after 2 of 3 vertices and 0 of 2 primitives' odd.txt || fail "list: cut short: $(cat odd.txt)"
# A name that is no UTF-8, with a quote and a backslash, lists as its escaped
# text and its bytes.
st list --json odd.3sh >odd.json || fail "list --json: a name with byte 0xFF: $(cat odd.json)"
python3 - <<'PY'
import json
e = json.load(open("odd.json", encoding="utf-8"))["entries"]
assert [x["name"] for x in e] == ["car1", "c\\x1b[", "\\xff\"\\", "cut"], [x["name"] for x in e]
assert e[1]["name_hex"] == "631b5b00" and e[2]["name_hex"] == "ff225c00", e
assert e[3]["box_scene_units"]["max"] == [1 / 512, 0, 0] and e[3]["problems"][0].startswith("cut short"), e[3]
PY

# The material table reads as polysnap reads it, however long a line runs,
# both the default defmat.txt and one named with --materials.
mkdir long && cd long
python3 - <<'PY'
from fixtures import archive, record
tri = record([(0, 0, 0), (512, 0, 0), (0, 512, 0)], [(3, 0, [1], [0, 1, 2])])
open("one.3sh", "wb").write(archive([("car1", tri)]))
open("defmat.txt", "w").write("000000" + " " * (2 << 20) + "\nFF0000\n")
PY
st export one.3sh -o default.obj && st export one.3sh --materials defmat.txt -o named.obj
grep -qx 'Kd 1 0 0' default.mtl && grep -qx 'Kd 1 0 0' named.mtl || fail "a long line cut defmat.txt short"
cd ..

# Failures, each with its one line and no output file.
printf 'XX' >short.3sh
mkdir dir.3sh
ln -s nowhere dangling.glb
mkfifo fifo.glb fifo.tga
while IFS='|' read -r text args; do
  # shellcheck disable=SC2086
  expect_failure "$text" st $args
done <<'CASES'
missing.3sh: not found|list missing.3sh
dir.3sh: not found or not a regular file|list dir.3sh
short.3sh: too short for an archive header|list short.3sh
missing.3sh: not found|export missing.3sh -o out.glb
no entry named "wxyz"|export car.3sh --entry wxyz -o out.glb
the shape record is cut short|export odd.3sh --entry cut -o out.glb
out.png: the output must end in .glb, .gltf or .obj|export car.3sh -o out.png
nodir/out.glb: directory nodir/ does not exist|export car.3sh -o nodir/out.glb
dangling.glb: output is a symbolic link that leads to no file|export car.3sh -o dangling.glb
fifo.glb: output is a FIFO that no one reads|export car.3sh -o fifo.glb
fifo.tga: output is a FIFO that no one reads|icon car.3sh -o fifo.tga
nomat.txt: material table not found|export car.3sh --materials nomat.txt -o out.glb
--paint|export car.3sh --paint x -o out.glb
car.3sh: the model must end in .glb, .gltf or .obj|import car.3sh -o out.3sh
car.glb: not found|import car.glb -o out.3sh
missing.3sh: not found|icon missing.3sh -o out.tga
no entry named "car1"|icon odd2.3sh -o out.tga
missing.tga: not found|convert missing.tga --depth 8 -o out.tga
car.3sh: |convert car.3sh --depth 8 -o out.tga
--depth|convert car.3sh --depth 24 -o out.tga
CASES
[ -L dangling.glb ] && [ ! -e nowhere ] || fail "the dangling link was replaced"
leftovers=$(find . \( -name 'out.*' -o -name '.out*' \) ! -name out.txt | head -3)
[ -z "$leftovers" ] || fail "failures left files behind: $leftovers"

# A model from a stranger is refused with its reason, never half written.
printf 'glTF\2\0\0\0\30\0\0\0\377\377\377\0JSON{}' >cut.glb
printf '{"asset":{"version":"2.0"},"buffers":[{"uri":"../secret.bin","byteLength":4}]}' >escape.gltf
printf '{"asset":{"version":"2.0"},"buffers":[{"uri":"/etc/passwd","byteLength":4}]}' >absolute.gltf
st export car.3sh -o self.glb
python3 -c 'open("deep.gltf", "w").write("{\"asset\":{\"version\":\"2.0\"},\"extras\":" + "[" * 1000000 + "]" * 1000000 + "}")'
printf 'v 0 0 0\nf 1 2 3\n' >bad.obj
# 1400 m is 70 scene units at the default 20 m each, past the 64 a record holds.
printf 'v 0 0 0\nv 1 0 0\nv 1400 0 0\nf 1 2 3\n' >huge.obj
while IFS='|' read -r text args; do
  # shellcheck disable=SC2086
  expect_failure "$text" st $args
done <<'CASES'
cut.glb: binary glTF lengths run past the end|import cut.glb -o out.3sh
self.glb: output is the same file as an input|import self.glb -o self.glb
deep.gltf: JSON nested deeper than 64 levels|import deep.gltf -o out.3sh
escape.gltf: not a usable glTF file|import escape.gltf -o out.3sh
absolute.gltf: not a usable glTF file|import absolute.gltf -o out.3sh
bad.obj: line 2: vertex 2 is not defined before it is used|import bad.obj -o out.3sh
huge.obj: the model is 1400 x 0 x 0 m (70 scene units across at --scale 1), reaching 70 units from the origin, past the 64 a shape holds (try --scale 0.9)|import huge.obj -o out.3sh
(1400 scene units across at --scale 1), reaching 1400 units from the origin, past the 64 a shape holds (try --scale 0.045)|import huge.obj --unit 1 -o out.3sh
CASES
st import huge.obj --scale 0.9 -o out.3sh || fail "--scale 0.9 should make huge.obj fit"
st list out.3sh | grep -q 'x -32256 to 0' || fail "huge.obj at --scale 0.9: $(st list out.3sh | grep file)"
rm out.3sh

# With --library, objects become entries named by their first four bytes:
# "o" objects, or "g" groups in a file without any "o"; names alike in four
# bytes are refused. Without it they are one entry, --name or car1.
tri='v 0 0 0\nv 1 0 0\nv 0 1 0\n'
printf "o a\n${tri}g part\nf 1 2 3\ng other\nf 1 3 2\no body\nf 2 3 1\n" >objects.obj
printf "${tri}g gg1\nf 1 2 3\ng gg2\nf 1 3 2\n" >groups.obj
printf "${tri}o wheel1\nf 1 2 3\no wheel2\nf 1 3 2\n" >alike.obj
st import objects.obj --library -o objects.3sh
[ "$(st list objects.3sh | grep -c '  offset ')" = 2 ] && st list objects.3sh | grep -q '^body  offset' ||
  fail "objects.obj: $(st list objects.3sh | grep offset)"
st import groups.obj --library -o groups.3sh
st list groups.3sh | grep -q '^gg2  offset 36' || fail "groups.obj: $(st list groups.3sh | grep offset)"
st import objects.obj -o one.3sh
st list one.3sh | grep -q '^1 entry' && st list one.3sh | grep -q '^car1 .*' && st list one.3sh | grep -q 'P 3 ' ||
  fail "objects.obj as one entry: $(st list one.3sh | head -4)"
st import groups.obj --name body -o one.3sh
st list one.3sh | grep -q '^body ' || fail "groups.obj --name body: $(st list one.3sh | head -3)"
while IFS='|' read -r text args; do
  # shellcheck disable=SC2086
  expect_failure "$text" st $args
done <<'CASES'
two objects are named "whee" in their first four bytes|import alike.obj --library -o out.3sh
--name with --library needs a model of one object; this one has 2|import groups.obj --library --name car1 -o out.3sh
CASES
[ ! -e out.3sh ] || fail "a refused import left out.3sh"
# A file cannot make the reader hold more than the file itself: the limits
# count every node that uses a mesh again and every buffer's declared size.
python3 - <<'PY'
import base64, json, struct
n = 100000
data = b"".join(struct.pack("<3f", i, 0, 0) for i in range(n))
g = {"asset": {"version": "2.0"},
     "buffers": [{"byteLength": len(data), "uri": "data:application/octet-stream;base64," + base64.b64encode(data).decode()}],
     "bufferViews": [{"buffer": 0, "byteLength": len(data)}],
     "accessors": [{"bufferView": 0, "componentType": 5126, "count": n, "type": "VEC3", "min": [0, 0, 0], "max": [n - 1, 0, 0]}],
     "meshes": [{"primitives": [{"attributes": {"POSITION": 0}, "mode": 0}]}],
     "nodes": [{"mesh": 0, "name": "n%d" % k} for k in range(50)],
     "scenes": [{"nodes": list(range(50))}]}
json.dump(g, open("shared.gltf", "w"))
claims = {"asset": {"version": "2.0"}, "buffers": [{"byteLength": 200 << 20, "uri": "a.bin"}] * 2}
json.dump(claims, open("claims.gltf", "w"))
open("values.gltf", "w").write('{"asset":{"version":"2.0"},"extras":[' + "0," * 5000000 + '0]}')
PY
while IFS='|' read -r text args; do
  # shellcheck disable=SC2086
  expect_failure "$text" st $args
done <<'CASES'
shared.gltf: more than 1048576 vertices in all|import shared.gltf -o out.3sh
claims.gltf: buffers declared larger than 256 MiB in all|import claims.gltf -o out.3sh
values.gltf: JSON that would take more than 192 MiB once read|import values.gltf -o out.3sh
CASES

# A mirroring node turns its faces over: the same triangle mirrored by the
# node or written mirrored with its corners reversed is the same record.
python3 - <<'PY'
import base64, json, struct
def model(points, indices, scale):
    data = b"".join(struct.pack("<3f", *p) for p in points) + struct.pack("<3H", *indices) + b"\0\0"
    return {"asset": {"version": "2.0"},
            "buffers": [{"byteLength": len(data), "uri": "data:application/octet-stream;base64," + base64.b64encode(data).decode()}],
            "bufferViews": [{"buffer": 0, "byteLength": 36}, {"buffer": 0, "byteOffset": 36, "byteLength": 6}],
            "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3",
                           "min": [min(p[k] for p in points) for k in range(3)], "max": [max(p[k] for p in points) for k in range(3)]},
                          {"bufferView": 1, "componentType": 5123, "count": 3, "type": "SCALAR"}],
            "meshes": [{"primitives": [{"attributes": {"POSITION": 0}, "indices": 1}]}],
            "nodes": [{"mesh": 0, "scale": scale}], "scenes": [{"nodes": [0]}]}
tri = [(0, 0, 0), (1, 0, 0), (0, 1, 0)]
json.dump(model(tri, (0, 1, 2), [-1, 1, 1]), open("mirrored.gltf", "w"))
json.dump(model([(-x, y, z) for x, y, z in tri], (0, 2, 1), [1, 1, 1]), open("plain.gltf", "w"))
PY
st import mirrored.gltf -o mirrored.3sh
st import plain.gltf -o plain.3sh
cmp mirrored.3sh plain.3sh || fail "a mirroring node kept its faces' winding"

# A two-sided triangle of material 0 shows one side in the engine, and so in
# the export.
python3 - <<'PY'
from fixtures import archive, record
v = [(0, 0, 0), (512, 0, 0), (0, 512, 0)]
open("open_back.3sh", "wb").write(archive([("car1", record(v, [(3, 1, [0], [0, 1, 2]), (3, 1, [5], [0, 2, 1])]))]))
PY
st export open_back.3sh -o open_back.gltf
st export open_back.3sh -o open_back.obj
python3 - <<'PY'
import json
sides = {m["name"].split("_")[0]: m.get("doubleSided", False) for m in json.load(open("open_back.gltf"))["materials"]}
assert sides == {"mat0": False, "mat5": True}, sides
faces = [l for l in open("open_back.obj") if l.startswith("f ")]
assert len(faces) == 3, faces
PY

echo "commands: all cases passed"
