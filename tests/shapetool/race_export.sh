#!/usr/bin/env bash
# shapetool export-race on the example race: the Khronos validator finds
# nothing to say; the scene holds what the race does, each shape one mesh
# shared by its objects, one key per replay frame; assimp counts the same;
# three.js's AnimationMixer puts the cars where the replay frames do; and
# the front end refuses what the race commands refuse.
source "$(dirname "$0")/common.bash"
need_command node nodejs
[ -d "$src/node_modules/gltf-validator" ] || skip_test "needs the gltf-validator node module (npm ci in $src)"
cp -r "$src/examples/race/." .
race=(race1 scenery1.lib scenery2.lib)
st export-race "${race[@]}" -o race.glb
st export-race "${race[@]}" --frames 10:50 --unit 1 -o part.gltf
(cd "$src" && node tests/shapetool/validate_gltf.mjs "$work/race.glb" "$work/part.gltf") >validator.txt ||
  fail "validator: $(cat validator.txt)"

# What the race holds, as the race commands list it, at the frames the
# animation is checked at.
for f in 0 30 199; do "$bin/scenedump" "${race[@]}" --frame "$f" >"dump$f.txt"; done
python3 - <<'PY' || fail "the scene does not hold the race"
import json, struct
def gltf(name):
    data = open(name, "rb").read()
    if name.endswith(".glb"):
        n = struct.unpack_from("<I", data, 12)[0]
        j = json.loads(data[20:20 + n])
        j["bin"] = data[28 + n:]
    else:
        import base64
        j = json.loads(data)
        j["bin"] = base64.b64decode(j["buffers"][0]["uri"].split(",", 1)[1])
    return j
def floats(j, a):
    acc = j["accessors"][a]
    view = j["bufferViews"][acc["bufferView"]]
    width = {"SCALAR": 1, "VEC3": 3, "VEC4": 4}[acc["type"]]
    n = acc["count"] * width
    return struct.unpack_from(f"<{n}f", j["bin"], view.get("byteOffset", 0) + acc.get("byteOffset", 0))
counts = next(l.split() for l in open("dump0.txt") if l.startswith("counts"))
objects, cars, players, last = int(counts[4]), int(counts[5]), int(counts[6]), int(counts[7])
for name, first, end, unit in [("race.glb", 0, last, 20), ("part.gltf", 10, 50, 1)]:
    j = gltf(name)
    nodes = j["nodes"]
    placed = [n for n in nodes if "object" in n.get("extras", {})]
    assert len(placed) == objects, (name, len(placed), objects)
    # Every object of a shape shows the one mesh of it, and no mesh is
    # written twice: all the meshes are some object's, wheel's or car's.
    mesh_of = {}
    for n in placed:
        assert mesh_of.setdefault(n["extras"]["shape"], n.get("mesh")) == n.get("mesh"), n
    used = {n["mesh"] for n in nodes if "mesh" in n}
    assert used == set(range(len(j["meshes"]))), (name, len(used), len(j["meshes"]))
    assert len(j["meshes"]) < objects / 10, len(j["meshes"])
    car_nodes = [n for n in nodes if "player" in n.get("extras", {})]
    camera_nodes = [n for n in nodes if "camera" in n]
    assert len(car_nodes) == cars and len(camera_nodes) == players == len(j["cameras"]), name
    assert all(nodes[c]["name"].startswith(("wheel", "sphere")) for n in car_nodes for c in n.get("children", [])), name
    assert len(j["animations"]) == 1, name
    a = j["animations"][0]
    targets = sorted((c["target"]["node"], c["target"]["path"]) for c in a["channels"])
    moved = sorted(nodes.index(n) for n in car_nodes + camera_nodes)
    assert targets == sorted((k, p) for k in moved for p in ("rotation", "translation")), name
    for s in a["samplers"]:
        times = floats(j, s["input"])
        assert len(times) == end - first + 1, (name, len(times))
        assert all(abs(t - k / 20) < 1e-6 for k, t in enumerate(times)), name
    # A place in the export's axes: X = -x, Y = z (up), Z = y.
    for n in car_nodes if first == 0 else []:
        car = next(l.split() for l in open("dump0.txt")
                   if l.startswith("car ") and l.split()[9] == str(1000 + n["extras"]["player"]))
        x, y, z = map(float, car[2:5])
        want = (-x * unit, z * unit, y * unit)
        assert all(abs(a - b) < 1e-3 for a, b in zip(n["translation"], want)), (n["translation"], want)
cases = []
for line in open("dump30.txt"):
    w = line.split()
    if w[0] == "car":
        player = int(w[9]) - 1000
        name = next(l.split()[2] for l in open("dump30.txt") if l.startswith(f"player {player} "))
        x, y, z, yaw, pitch, roll = map(float, w[2:8])
        node = name.replace("\\x20", " ")
        car = dict(node=node, frame=30, x=x, y=y, z=z, yaw=yaw, pitch=pitch, roll=roll)
        # Frame 30 is 1.5 s into the whole race, 1 s into frames 10 to 50.
        cases += [dict(car, file="race.glb", unit=20, time=1.5), dict(car, file="part.gltf", unit=1, time=1.0)]
json.dump(cases, open("cases.json", "w"))
PY

if command -v assimp >/dev/null 2>&1; then
  # --raw: no step that joins identical meshes.
  assimp info race.glb --raw >assimp.txt 2>&1 || fail "assimp: $(tail -3 assimp.txt)"
  python3 - <<'PY' || fail "assimp counts otherwise: $(grep -E '^(Nodes|Meshes|Animations|Cameras):' assimp.txt)"
import json, re, struct
data = open("race.glb", "rb").read()
j = json.loads(data[20:20 + struct.unpack_from("<I", data, 12)[0]])
info = dict(re.findall(r"^(\w+):\s+(\d+)", open("assimp.txt").read(), re.M))
# assimp puts a root above the scene's nodes and makes a mesh of each primitive.
want = {"Nodes": len(j["nodes"]) + 1, "Meshes": sum(len(m["primitives"]) for m in j["meshes"]),
        "Animations": 1, "Cameras": len(j["cameras"])}
assert all(int(info[k]) == v for k, v in want.items()), (info, want)
PY
fi

if command -v chromium >/dev/null 2>&1 || [ -n "${POLYSNAP_CHROMIUM:-}" ]; then
  [ -d "$src/node_modules/puppeteer-core" ] && [ -d "$src/node_modules/three" ] ||
    skip_test "needs puppeteer-core and three (npm ci --no-audit --no-fund)"
  node "$src/tests/shapetool/race_in_three.mjs" cases.json
fi

# The race commands' front end and its messages.
expect_failure "bad frames (the last before the first)" st export-race "${race[@]}" --frames 5:2 -o x.glb
expect_failure "after the race's last frame 199" st export-race "${race[@]}" --frames 0:200 -o x.glb
expect_failure "not --frame" st export-race "${race[@]}" --frame 3 -o x.glb
expect_failure "must end in .glb or .gltf" st export-race "${race[@]}" -o x.obj
expect_failure "no library archive given" st export-race race1 -o x.glb
expect_failure "cannot open library archive" st export-race race1 nothing.lib -o x.glb
expect_failure "bad unit" st export-race "${race[@]}" --unit 0 -o x.glb
[ ! -e x.glb ] || fail "a failed export wrote x.glb"
st export-race --help | grep -q "^Usage: shapetool export-race" || fail "export-race --help"
echo "race export: $(stat -c %s race.glb) bytes"
