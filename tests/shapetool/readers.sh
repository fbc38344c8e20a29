#!/usr/bin/env bash
# Readers that no one here wrote: the Khronos glTF validator finds no error
# and no warning in any export (the example car in every paint job, a race
# car, a shape with every primitive type, an empty shape), and assimp opens
# each .glb and .obj with the vertex and face counts the file holds.
source "$(dirname "$0")/common.bash"
need_command node nodejs
need_command assimp assimp-utils
[ -d "$src/node_modules/gltf-validator" ] || skip_test "needs the gltf-validator node module (npm ci in $src)"
cp "$src/examples/car.3sh" "$src/examples/defmat.txt" .
python3 - <<'PY'
from fixtures import archive, every_kind, record
open("kind.3sh", "wb").write(archive([("kind", every_kind())]))
open("empty.3sh", "wb").write(archive([("car1", record([], []))]))
PY
models=()
for paint in 1 2 3 4 5; do
  st export car.3sh --paint "$paint" -o "car$paint.glb"
  models+=("car$paint.glb")
done
st export car.3sh --paint 2 -o car.gltf
st export "$src/examples/race/STSLNA.3SH" -o race.glb
st export kind.3sh -o kind.glb
st export kind.3sh -o kind.gltf
st export empty.3sh -o empty.glb
models+=(car.gltf race.glb kind.glb kind.gltf empty.glb)
(cd "$src" && node tests/shapetool/validate_gltf.mjs "${models[@]/#/$work/}") >validator.txt ||
  fail "the validator found problems: $(cat validator.txt)"

# What assimp should count: every point, line and triangle is a face, and
# per mesh it joins equal positions, so a .glb holds the distinct positions
# of each glTF primitive. How it cuts an OBJ into meshes is its own (it
# puts the first two material groups of the car into one), so there the
# vertices lie between the distinct positions of the file and the sum of
# those of each material group of each object.
expected_counts() {
  python3 - "$1" <<'PY'
import json, struct, sys
path = sys.argv[1]
if path.endswith(".glb"):
    b = open(path, "rb").read()
    length = struct.unpack_from("<I", b, 12)[0]
    g = json.loads(b[20:20 + length])
    data = b[20 + length + 8:]
    vertices = faces = 0
    for p in [p for mesh in g.get("meshes", []) for p in mesh["primitives"]]:
        a = g["accessors"][p["attributes"]["POSITION"]]
        view = g["bufferViews"][a["bufferView"]]
        at = view.get("byteOffset", 0)
        points = {struct.unpack_from("<3f", data, at + 12 * k) for k in range(a["count"])}
        vertices += len(points)
        faces += a["count"] // {0: 1, 1: 2, 4: 3}[p["mode"]]
else:
    vs, groups, faces, current, name = [], {}, 0, None, None
    for line in open(path):
        w = line.split()
        if not w:
            continue
        if w[0] == "v":
            vs.append(tuple(float(x) for x in w[1:4]))
        elif w[0] == "o":
            name = w[1]
        elif w[0] == "usemtl":
            current = groups.setdefault((name, w[1]), set())
        elif w[0] in ("f", "l", "p"):
            faces += 1
            current.update(vs[int(c) - 1] for c in w[1:])
    vertices = f"{len(set(vs))}..{sum(len(g) for g in groups.values())}"
print(vertices, faces)
PY
}
st export car.3sh -o car.obj
st export kind.3sh -o kind.obj
for m in car1.glb car5.glb race.glb kind.glb car.obj kind.obj; do
  assimp info "$m" >info.txt 2>&1 || fail "assimp cannot open $m: $(grep -v % info.txt | tail -3)"
  got="$(sed -n 's/^Vertices: *//p' info.txt) $(sed -n 's/^Faces: *//p' info.txt)"
  want=$(expected_counts "$m")
  read -r gv gf <<<"$got"
  read -r wv wf <<<"$want"
  low=${wv%..*}
  high=${wv#*..}
  [ "$gf" = "$wf" ] && [ "$gv" -ge "$low" ] && [ "$gv" -le "$high" ] ||
    fail "assimp counts $m as $got vertices and faces, the file holds $want"
done
echo "readers: validator and assimp agree with ${#models[@]} exports"
