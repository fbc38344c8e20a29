#!/usr/bin/env bash
# A model of more triangles than a record's 255 primitives, on no more than
# its 255 vertices, imports as it is: its triangles packed into fan
# polygons, the same from OBJ and glTF and on every run, drawn by polysnap.
# One whose triangles cannot share fans is refused with the count packing
# leaves, and so is one over the vertices; one that fits keeps its triangles.
source "$(dirname "$0")/common.bash"
cp "$src/examples/defmat.txt" .

python3 - <<'PY'
import json
from fixtures import ellipsoid, gltf_model, obj_model
# About 500 triangles on 254 vertices, the most a closed body of a record has.
v, f = ellipsoid(15, 18)
bands = ["mat1" if p[2] < 26 else "mat6" for p in (v[face[0]] for face in f)]
open("body.obj", "w").write(obj_model("body", v, f, bands))
json.dump(gltf_model("body", v, f, bands), open("body.gltf", "w"))
open("small.obj", "w").write(obj_model("body", *ellipsoid(8, 16), ["mat1"] * 224))
open("over.obj", "w").write(obj_model("body", *ellipsoid(16, 17), ["mat1"] * 510))
# A grid of 255 vertices whose triangles take two materials in turn: the
# neighbours across each triangle's edges are of the other.
g = [(4 * i - 28, 6 * j - 48, 20) for i in range(15) for j in range(17)]
t = []
for i in range(14):
    for j in range(16):
        a = 17 * i + j
        t += [[a, a + 18, a + 17], [a, a + 1, a + 18]]
open("grid.obj", "w").write(obj_model("grid", g, t, ["mat1", "mat2"] * 224))
PY

# counts ARCHIVE: V P and the triangles the loader makes, of its one entry.
counts() {
  python3 - "$1" <<'PY'
import sys
from fixtures import entry_data, primitives
entries = entry_data(sys.argv[1])
assert len(entries) == 1, len(entries)
data = entries[0][1]
print(data[0], data[1], sum(p[0] - 2 for p in primitives(data) if 3 <= p[0] <= 10))
PY
}

for m in body.obj body.gltf; do
  st import "$m" -o "$m.3sh" 2>/dev/null || fail "$m: $(st import "$m" -o "$m.3sh" 2>&1 | tail -1)"
  read -r vertices prims triangles <<<"$(counts "$m.3sh")"
  [ "$vertices" = 254 ] && [ "$prims" -le 255 ] && [ "$triangles" = 504 ] ||
    fail "$m: V $vertices, P $prims holding $triangles triangles (want 254, at most 255, 504)"
  echo "$m: 504 triangles in $prims primitives"
done
cmp body.obj.3sh body.gltf.3sh || fail "the OBJ and the glTF of one body gave different records"
st import body.obj -o again.3sh 2>/dev/null
cmp body.obj.3sh again.3sh || fail "two imports of body.obj differ"
"$bin/polysnap" -o body.tga body.obj.3sh 2>/dev/null || fail "polysnap did not draw body.obj.3sh"
python3 - <<'PY' || fail "polysnap drew too little of the body"
from fixtures import read_tga
w, h, _, rows, _ = read_tga("body.tga")
assert sum(tuple(p[:3]) != (255, 0, 255) for r in rows for p in r) > w * h // 20
PY

st import small.obj -o small.3sh 2>/dev/null
[ "$(counts small.3sh)" = "114 224 224" ] || fail "small.obj: $(counts small.3sh), not 224 triangles as they are"

limits="more than the 255 of each a shape record holds (try --fit to simplify it into one record, --library for an entry per object, or fewer faces)"
expect_failure "grid.obj: model \"car1\": 255 vertices and 448 primitives from 1 object, $limits" st import grid.obj -o out.3sh
expect_failure 'grid.obj: object "grid": 448 primitives, more than the 255 a shape record holds (try --fit to simplify it into one record, or split the object)' \
  st import grid.obj --library -o out.3sh
# Over the vertices, the primitives are those packing leaves.
expect_failure "over.obj: model \"car1\": 257 vertices and " st import over.obj -o out.3sh
prims=$(sed -n 's/.* vertices and \([0-9]*\) primitives .*/\1/p' err.txt)
grep -qF "$limits" err.txt && [ "$prims" -le 255 ] || fail "over.obj: $(cat err.txt)"
expect_failure 'over.obj: object "body": more than 255 vertices, the most a shape record holds (try --fit to simplify it into one record, or split the object)' \
  st import over.obj --library -o out.3sh
[ ! -e out.3sh ] || fail "a refused import wrote out.3sh"
echo "fans: all cases passed"
