#!/usr/bin/env bash
# Models and archives from strangers: each case is a small file made here,
# run under an address-space limit of 256 MiB plus 8 times the file (the
# files it names beside it included) and a time limit a slow machine keeps
# easily. It gives one line and status 1 with no output file, or the right
# result. A sanitizer build reserves far more address space than it uses,
# so there the limit is left off and only the time limit holds.
source "$(dirname "$0")/common.bash"
need_command prlimit util-linux
need_command timeout coreutils
cp "$src/examples/car.3sh" "$src/examples/defmat.txt" .
sanitized=
grep -q '^POLYSNAP_[AU][SB]SAN:BOOL=ON' "$bin/../CMakeCache.txt" 2>/dev/null && sanitized=1

# bounded BYTES CMD...: CMD with at most BYTES of address space and 120 s.
bounded() {
  local bytes=$1
  shift
  if [ -n "$sanitized" ]; then
    timeout 120 "$@"
  else
    timeout 120 prlimit --as="$bytes" -- "$@"
  fi
}
# The bound of an import: 256 MiB plus 8 times the files read.
import_bound() {
  local total=0 f
  for f in "$@"; do total=$((total + $(stat -L -c %s "$f"))); done
  echo $(((256 << 20) + 8 * total))
}
# import_fails TEXT MODEL [ARGS...]: refused within the bound, no output.
import_fails() {
  local text=$1 model=$2
  shift 2
  expect_failure "$text" bounded "$(import_bound "$model")" "$bin/shapetool" import "$model" "$@" -o out.3sh
  [ ! -e out.3sh ] || fail "import $model left out.3sh"
}
# import_works MODEL [ARGS...]: imported within the bound into ok.3sh.
import_works() {
  local model=$1
  shift
  bounded "$(import_bound "$model")" "$bin/shapetool" import "$model" "$@" -o ok.3sh 2>err.txt ||
    fail "import $model: $(head -c 300 err.txt)"
}

python3 - <<'PY'
import base64, json, struct
from fixtures import archive, record

def tri_model(extra=None, uri=None):
    data = struct.pack("<9f", 0, 0, 0, 1, 0, 0, 0, 1, 0)
    g = {"asset": {"version": "2.0"},
         "buffers": [{"byteLength": len(data),
                      "uri": uri or "data:application/octet-stream;base64," + base64.b64encode(data).decode()}],
         "bufferViews": [{"buffer": 0, "byteLength": len(data)}],
         "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3",
                        "min": [0, 0, 0], "max": [1, 1, 0]}],
         "meshes": [{"primitives": [{"attributes": {"POSITION": 0}}]}],
         "nodes": [{"mesh": 0}], "scenes": [{"nodes": [0]}]}
    g.update(extra or {})
    return g

def b64(b):
    return base64.b64encode(b).decode()

# 1. Work in proportion to the file.
# Images naming the model itself, which were each read whole.
json.dump(tri_model({"images": [{"uri": "images.gltf"}] * 65536}), open("images.gltf", "w"))
# Every mtllib line naming the model itself, which read it again each time.
tri = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"
open("mtllibs.obj", "w").write(tri + "mtllib mtllibs.obj\n" * 20000)
open("many_mtl.obj", "w").write(tri + "".join("mtllib m%d.mtl\n" % i for i in range(17)))
open("big_mtl.obj", "w").write(tri + "mtllib a.mtl\nmtllib b.mtl\n")
open("a.mtl", "w").write("#" * (9 << 20) + "\n")
open("b.mtl", "w").write("#" * (9 << 20) + "\n")
# Nodes carrying extras with the most materials a model may hold: the
# digest of the materials was taken again for each node.
def extras(name, rec, digest="0" * 16):
    return {"archive_header": b64(b"\0" * 4), "entry_name": b64(name), "record": b64(rec), "trailing": "",
            "geometry_digest": digest, "paint_job": 1, "scale": 1}
empty = record([], [])
nodes = [{"extras": extras(b"n%03d" % k, empty)} for k in range(1000)]
g = {"asset": {"version": "2.0"}, "materials": [{}] * 50000, "nodes": nodes, "scenes": [{"nodes": list(range(1000))}]}
json.dump(g, open("digests.gltf", "w"))
# Records of 255 spheres in extras, on nodes without a mesh.
spheres = record([(0, 0, 0), (0, 0, 512)], [(11, 0, [1], [0, 1])] * 255)
nodes = [{"extras": extras(b"s%03d" % k, spheres)} for k in range(1000)]
json.dump({"asset": {"version": "2.0"}, "nodes": nodes, "scenes": [{"nodes": list(range(1000))}]},
          open("spheres.gltf", "w"))

# 2. Memory: every top-level array at its cap and one past it.
caps = {"materials": 65280, "meshes": 65536, "nodes": 65536, "scenes": 65536, "textures": 65536,
        "accessors": 65536, "bufferViews": 65536, "images": 65536, "samplers": 65536, "cameras": 65536,
        "skins": 65536, "animations": 65536, "buffers": 65536}
entry = {"meshes": '{"primitives":[]}', "cameras": '{"type":"perspective","perspective":{"yfov":1,"znear":1}}',
         "accessors": '{"componentType":5126,"count":1,"type":"SCALAR"}', "bufferViews": '{"buffer":0,"byteLength":1}',
         "images": '{"uri":"x.png"}', "skins": '{"joints":[]}', "animations": '{"channels":[],"samplers":[]}',
         "buffers": '{"byteLength":1,"uri":"data:application/octet-stream;base64,AA=="}'}
with open("caps.txt", "w") as listing:
    for name, cap in caps.items():
        for n, tag in ((cap, "at"), (cap + 1, "past")):
            text = '{"asset":{"version":"2.0"},"%s":[%s]}' % (name, ",".join([entry.get(name, "{}")] * n))
            open("%s_%s.gltf" % (name, tag), "w").write(text)
        print(name, cap, file=listing)
# The lighter arrays together, each at its cap, and values without an array.
parts = ",".join('"%s":[%s]' % (n, ",".join(["{}"] * caps[n])) for n in ("materials", "nodes", "scenes", "textures"))
open("together.gltf", "w").write('{"asset":{"version":"2.0"},%s}' % parts)
open("numbers.gltf", "w").write('{"asset":{"version":"2.0"},"nodes":[{"extras":[' + "0," * 4000000 + '0]}]}')
open("keys.gltf", "w").write('{"asset":{"version":"2.0"},"extras":{' + ",".join('"%d":0' % i for i in range(1500000)) + '}}')

# One mesh that many nodes use, up to the vertices a file may make, alone
# and with the most materials.
n = 65536
data = b"".join(struct.pack("<3f", i % 50, 0, 0) for i in range(n))
def shared_mesh(nodes, materials=0):
    return {"asset": {"version": "2.0"},
            "buffers": [{"byteLength": len(data), "uri": "data:application/octet-stream;base64," + b64(data)}],
            "bufferViews": [{"buffer": 0, "byteLength": len(data)}],
            "accessors": [{"bufferView": 0, "componentType": 5126, "count": n, "type": "VEC3",
                           "min": [0, 0, 0], "max": [49, 0, 0]}],
            "meshes": [{"primitives": [{"attributes": {"POSITION": 0}, "mode": 0}]}],
            "materials": [{}] * materials,
            "nodes": [{"mesh": 0, "name": "n%d" % k} for k in range(nodes)],
            "scenes": [{"nodes": list(range(nodes))}]}
json.dump(shared_mesh(16), open("shared_at.gltf", "w"))
json.dump(shared_mesh(17), open("shared_past.gltf", "w"))
json.dump(shared_mesh(16, 65280), open("shared_materials.gltf", "w"))

# The listing of 400 entries sharing one record of 255 paint jobs.
v = [(0, 0, 0), (512, 0, 0), (0, 512, 0)]
shared = record(v, [(3, 0, [(p * 7 + j) % 256 for j in range(255)], [0, 1, 2]) for p in range(255)], paint_jobs=255)
head = b"\xee" * 4 + struct.pack("<h", 400) + b"".join(b"e%03d" % k for k in range(400)) + b"\0\0\0\0" * 400
open("shared.3sh", "wb").write(head + shared)

# 7. An empty GLB buffer.
j = json.dumps({"asset": {"version": "2.0"}, "buffers": [{"byteLength": 0}]}).encode()
j += b" " * (-len(j) % 4)
open("empty.glb", "wb").write(b"glTF" + struct.pack("<III", 2, 28 + len(j) + 4, len(j)) + b"JSON" + j +
                              struct.pack("<I", 4) + b"BIN\0" + b"\0" * 4)

# 3. Links beside a model.
import os
os.makedirs("home", exist_ok=True)
os.makedirs("dl", exist_ok=True)
open("home/secret.bin", "wb").write(struct.pack("<9f", 0, 0, 0, 7, 0, 0, 0, 7, 0))
open("home/m.mtl", "w").write("newmtl red\nKd 1 0 0\n")
json.dump(tri_model(uri="buf.bin"), open("dl/linked.gltf", "w"))
open("dl/linked.obj", "w").write("mtllib m.mtl\nusemtl red\n" + tri)
open("dl/inside.obj", "w").write("mtllib n.mtl\nusemtl red\n" + tri)
open("dl/real.mtl", "w").write("newmtl red\nKd 1 0 0\n")
open("dl/defmat.txt", "w").write("000000\n0000FF\nFF0000\n")
PY

# 1. Each was minutes on a fast machine; each is read once now.
import_works images.gltf
import_works mtllibs.obj
import_fails "many_mtl.obj: line 21: more than 16 material files" many_mtl.obj
import_fails "big_mtl.obj: line 6: material files larger than 16 MiB in all" big_mtl.obj
import_works digests.gltf
[ "$(st list ok.3sh | head -1)" = "1000 entries" ] || fail "digests.gltf: $(st list ok.3sh | head -1)"
import_works spheres.gltf
[ "$(st list ok.3sh | head -1)" = "1000 entries" ] || fail "spheres.gltf: $(st list ok.3sh | head -1)"
rm ok.3sh

# 2. At a cap the array is taken (and the model holds no mesh); past it,
# refused with the array and the cap.
while read -r name cap; do
  import_fails "${name}_at.gltf: holds no mesh to import" "${name}_at.gltf"
  import_fails "${name}_past.gltf: more than $cap $name, the most a model may hold" "${name}_past.gltf"
done <caps.txt
import_fails "together.gltf: JSON that would take more than 192 MiB once read (at " together.gltf
import_fails "numbers.gltf: JSON that would take more than 192 MiB once read" numbers.gltf
import_fails "keys.gltf: JSON that would take more than 192 MiB once read" keys.gltf
import_fails 'shared_at.gltf: object "n0": 65536 primitives, more than the 255' shared_at.gltf --library
import_fails 'shared_at.gltf: model "car1": 50 vertices and 1048576 primitives from 16 objects, more than the 255 of each' shared_at.gltf
import_fails "shared_past.gltf: more than 1048576 vertices in all" shared_past.gltf
import_fails 'shared_materials.gltf: object "n0": 65536 primitives, more than the 255' shared_materials.gltf --library
import_fails 'shared_materials.gltf: model "car1": ' shared_materials.gltf
# The listing holds one entry at a time, whatever the archive says.
for form in "" --json; do
  # shellcheck disable=SC2086
  bounded $((96 << 20)) "$bin/shapetool" list $form shared.3sh >listing.txt 2>err.txt ||
    fail "list $form shared.3sh: $(cat err.txt)"
done
python3 - <<'PY'
import json
e = json.load(open("listing.txt"))["entries"]
assert len(e) == 400 and all(len(x["paint_jobs"]) == 255 for x in e), len(e)
assert e[399]["paint_jobs"][254] == sorted({(p * 7 + 254) % 256 for p in range(255)}), e[399]["paint_jobs"][254]
PY

# 3. A file a model names beside itself is read only when it is a regular
# file inside the model's folder; a link within the folder is taken.
ln -s ../home/secret.bin dl/buf.bin
ln -s ../home/m.mtl dl/m.mtl
ln -s real.mtl dl/n.mtl
import_fails "dl/linked.gltf: not a usable glTF file: File not found : buf.bin" dl/linked.gltf
(cd dl && st import linked.obj -o linked.3sh && st import inside.obj -o inside.3sh)
st list dl/linked.3sh | grep -q 'paint job 1: materials 0$' || fail "a linked .mtl outside gave its colour: $(st list dl/linked.3sh)"
st list dl/inside.3sh | grep -q 'paint job 1: materials 2$' || fail "a linked .mtl inside was not read: $(st list dl/inside.3sh)"
rm dl/buf.bin
cp home/secret.bin dl/real.bin
ln -s real.bin dl/buf.bin
import_works dl/linked.gltf
st list ok.3sh | grep -q 'box (file units): x -179 to 0' || fail "a buffer linked inside the folder: $(st list ok.3sh)"
rm ok.3sh

# 5. Names and paths in messages are escaped and cut; an output name that
# the file naming it cannot hold is refused.
esc=$'z\e]2;pwned\a'
expect_failure 'z\x1b]2;pwned\x07.3sh: not found' st list "$esc.3sh"
long=$(printf 'n%.0s' $(seq 300))
python3 -c '
print("o " + "x" * 1048576)
for i in range(256): print(f"v {i} 0 0")
print("f " + " ".join(str(i + 1) for i in range(256)))' >long.obj
expect_failure "object \"$(printf 'x%.0s' $(seq 200))… (1048576 bytes)\": more than 255 vertices" st import long.obj --library -o out.3sh
[ "$(wc -c <err.txt)" -lt 500 ] || fail "a long name made a message of $(wc -c <err.txt) bytes"
expect_failure "${long:0:200}… (304 bytes): not found" st list "$long.3sh"
nl_name=$'x\nf 1 2 3.obj'
expect_failure "x\\x0af 1 2 3.mtl: the name cannot stand on the OBJ's mtllib line" st export car.3sh -o "$nl_name"
expect_failure '\x1b.mtl: the name cannot stand' st export car.3sh -o $'\e.obj'
expect_failure ' lead.mtl: the name cannot stand' st export car.3sh -o ' lead.obj'
[ -z "$(find . \( -name 'x*' -o -name ' lead*' -o -name $'\e*' \) -newer car.3sh)" ] || fail "a refused export left a file"

# 7. Faults the library threw are the file's, in our words; --scale, a
# multiplier, asks for a change and gets it.
import_fails "empty.glb: a buffer declares byteLength 0" empty.glb
st export car.3sh -o car.glb
st import car.glb --scale 0.5 -o half.3sh
st list half.3sh | grep -q 'box (file units): x -15 to 15, y -28 to 28, z 3 to 23' || fail "--scale 0.5: $(st list half.3sh | grep file)"
st import car.glb --scale 1 -o same.3sh && cmp car.3sh same.3sh || fail "--scale 1 on an export at scale 1 changed it"
st export car.3sh --scale 2 -o big.glb
st import big.glb --scale 0.5 -o back.3sh && cmp car.3sh back.3sh || fail "--scale 0.5 on an export at scale 2 changed it"
st import big.glb -o twice.3sh
st list twice.3sh | grep -q 'box (file units): x -58 to 58, y -110 to 110, z 12 to 92' || fail "an export at --scale 2: $(st list twice.3sh | grep file)"
[ -n "$sanitized" ] && echo "hostile: sanitizer build, run without the address-space limit"
echo "hostile: all cases passed"
