#!/usr/bin/env bash
# The race export in Debian's Blender, headless: an object for every node
# of the scene, a camera for every player, and an action of its own for
# each car and each camera.
source "$(dirname "$0")/common.bash"
need_command blender blender
cp -r "$src/examples/race/." .
st export-race race1 scenery1.lib scenery2.lib -o race.glb
# Debian's numpy has no numpy.bool, which the glTF add-on still asks for.
blender -b --factory-startup --python-expr "import numpy; numpy.bool = bool; import runpy; runpy.run_path('$src/tests/shapetool/race_blender_steps.py')" \
  -- "$work/race.glb" "$work/report.json" >blender.txt 2>&1 || fail "blender: $(tail -5 blender.txt)"
[ -s report.json ] || fail "blender wrote no report: $(tail -5 blender.txt)"
python3 - <<'PY' || fail "Blender's scene: $(cat report.json)"
import json, struct
data = open("race.glb", "rb").read()
j = json.loads(data[20:20 + struct.unpack_from("<I", data, 12)[0]])
r = json.load(open("report.json"))
moving = [n["name"] for n in j["nodes"] if "player" in n.get("extras", {}) or "camera" in n]
assert r["objects"] == len(j["nodes"]), (r["objects"], len(j["nodes"]))
assert r["cameras"] == len(j["cameras"]) == 2, r["cameras"]
assert sorted(r["animated"]) == sorted(moving), (r["animated"], moving)
assert len(set(r["animated"].values())) == len(moving) == r["actions"], r
PY
