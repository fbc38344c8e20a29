#!/usr/bin/env bash
# import(export(x)) gives back x's entry byte for byte, through .glb, .gltf
# and .obj for the example car, the race cars and libraries, through .glb
# for every fuzz-corpus shape that loads; a mesh edited elsewhere is rebuilt from the
# mesh; a hand-written OBJ keeps its triangles through import and export.
source "$(dirname "$0")/common.bash"
cp "$src/examples/defmat.txt" .
python3 -c 'from fixtures import *; open("every_kind.3sh","wb").write(archive([("kind", every_kind())], b"HDR!"))'

# The fuzz seeds carry two bytes of their own before the archive.
mkdir seeds
for f in "$src"/fuzz/corpus/car_archive/* "$src"/fuzz/corpus/shape_library/*; do
  tail -c +3 "$f" >"seeds/$(basename "$(dirname "$f")")_$(basename "$f")"
done
archives=("$src/examples/car.3sh" "$src"/examples/race/*.3SH "$src"/examples/race/*.lib every_kind.3sh seeds/*)
checked=0
for a in "${archives[@]}"; do
  # Entries whose names can be given on a command line and that are not
  # shadowed by an earlier entry of the same name, each with its name and
  # data as files.
  rm -rf expect && mkdir expect
  python3 - "$a" >entries.txt <<'PY'
import sys
from fixtures import entry_data
seen = set()
for k, (name, data) in enumerate(entry_data(sys.argv[1])):
    text = name.rstrip(b"\0")
    if text and all(0x21 <= c < 0x7f for c in text) and b"\0" not in text and name not in seen:
        open(f"expect/{k}.name", "wb").write(name)
        open(f"expect/{k}.data", "wb").write(data)
        print(k, text.decode())
    seen.add(name)
PY
  formats="glb gltf obj"
  case $a in seeds/*) formats=glb ;; esac
  while read -r k name; do
    for ext in $formats; do
      if ! st export "$a" --entry "$name" -o "m.$ext" 2>err.txt; then
        grep -q 'cut short\|starts outside' err.txt || fail "export $a $name: $(cat err.txt)"
        continue 2
      fi
      st import "m.$ext" -o back.3sh || fail "import of $a $name .$ext"
      # A one-entry archive: 6 bytes of header and count, the name, offset 0, the data.
      head -c 10 back.3sh | tail -c 4 | cmp -s - "expect/$k.name" || fail "$a entry $name through .$ext: name changed"
      tail -c +15 back.3sh | cmp -s - "expect/$k.data" || fail "$a entry $name through .$ext came back different"
      checked=$((checked + 1))
    done
  done <entries.txt
done
[ "$checked" -ge 60 ] || fail "only $checked round trips ran"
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
st list recoloured.3sh | grep -q 'J 1' || fail "a rebuilt record has one paint job"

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
st import hand.obj --name body -o hand.3sh
st list hand.3sh | grep -q '1 points, 1 lines, 3 triangles' || fail "hand.obj: $(st list hand.3sh)"
st export hand.3sh --entry body -o again.obj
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

# --scale multiplies on export and divides on import; the extras keep an
# unedited export exact whatever the scale.
st import hand.obj --name body -o one.3sh
st import hand.obj --name body --scale 2 -o half.3sh
st list one.3sh | grep -q 'box (file units): x -256 to -51, y -205 to 154, z 102 to 358' || fail "hand.obj: $(st list one.3sh | grep file)"
st list half.3sh | grep -q 'box (file units): x -128 to -26, y -102 to 77, z 51 to 179' || fail "--scale 2: $(st list half.3sh | grep file)"
cp "$src/examples/car.3sh" .
st export car.3sh --scale 2 -o big.gltf
python3 -c 'import json; g = json.load(open("big.gltf")); assert max(a["max"][1] for a in g["accessors"]) == 46 / 512 * 2, g["accessors"][0]'
st import big.gltf -o big.3sh
cmp car.3sh big.3sh || fail "a scaled export did not come back exactly"
echo "round trip: $checked exports came back byte for byte"
