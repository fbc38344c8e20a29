#!/usr/bin/env bash
# import --fit: a model too large for one shape record becomes one that
# fits, keeps its wheels and its materials where they were, and says how
# much of its outline it kept; an entry that fits is left as it is, and a
# model the fit would ruin is refused without touching the output.
source "$(dirname "$0")/common.bash"
cp "$src/examples/defmat.txt" .
cp "$src/examples/car.3sh" example.3sh

python3 - <<'PY'
from fixtures import cylinder, obj_text, rounded_body
open("car.mtl", "w").write("newmtl front\nKd 0.8 0.1 0.1\nnewmtl rear\nKd 0.1 0.1 0.8\nnewmtl rubber\nKd 0.06 0.06 0.06\n"
                           "newmtl badge\nKd 1 1 0\n")

def wheels():
    out = []
    for name, x, y in (("wheel.FL", 29, 34), ("wheel.FR", -29, 34), ("wheel.RL", 29, -34), ("wheel.RR", -29, -34)):
        v, f = cylinder((x, y, 8), (22 if x > 0 else -22, y, 8), 8)
        out.append((name, [(v, [(c, "rubber") for c in f])]))
    return out

def body(around, along, sides=("rear", "front")):
    v, f = rounded_body(around, along)
    return [(v, [(c, sides[2 * ring >= along]) for c, (ring, _) in f])]

# 1152 vertices: one material, then two (the rear half and the front).
open("car.obj", "w").write(obj_text([("Body", body(48, 24, ("front", "front")))] + wheels(), "car.mtl"))
open("two.obj", "w").write(obj_text([("Body", body(48, 24))] + wheels(), "car.mtl"))
# A badge smaller than a file unit: its faces fall to one grid point.
badge = [((0.1, 55.2, 30), (0.4, 55.2, 30), (0.4, 55.2, 30.3)), [((0, 1, 2), "badge")]]
open("badge.obj", "w").write(obj_text([("Body", body(48, 24) + [badge])] + wheels(), "car.mtl"))
# 32 vertices: a record holds it as it is.
open("small.obj", "w").write(obj_text([("Body", body(8, 3))] + wheels(), "car.mtl"))
# 300 cubes apart: no record of 255 vertices keeps them.
cubes = []
for k in range(300):
    x, y, z = (k % 15) * 8 - 60, (k // 15) * 8 - 80, 10 + (k % 3) * 4
    v = [(x + dx, y + dy, z + dz) for dx in (0, 3) for dy in (0, 3) for dz in (0, 3)]
    quads = [[0, 1, 3, 2], [4, 6, 7, 5], [0, 4, 5, 1], [2, 3, 7, 6], [0, 2, 6, 4], [1, 5, 7, 3]]
    cubes.append((v, [(q, "front") for q in quads]))
open("cubes.obj", "w").write(obj_text([("cubes", cubes)], "car.mtl"))
# 200 lines apart beside the body: they alone need 400 vertices.
strokes = ([(x, y, 50) for x in range(-20, 20, 4) for y in range(-50, 50, 5) for _ in (0, 1)],
           [((2 * k, 2 * k + 1), "front") for k in range(200)])
strokes[0][1::2] = [(x + 1, y, z) for x, y, z in strokes[0][1::2]]
open("strokes.obj", "w").write(obj_text([("Body", body(48, 24) + [strokes])], "car.mtl"))
# For --library: an object too large and one that fits.
open("library.obj", "w").write(obj_text([("big", body(48, 24)), ("smal", body(8, 3))], "car.mtl"))
open("smal.obj", "w").write(obj_text([("smal", body(8, 3))], "car.mtl"))
PY

# A build without meshoptimizer refuses --fit in one line; its tests skip.
status=0
st import small.obj --fit -o probe.3sh 2>err.txt || status=$?
if [ "$status" != 0 ] && grep -q 'built without' err.txt; then
  [ "$(wc -l <err.txt)" = 1 ] || fail "the refusal of --fit is not one line: $(cat err.txt)"
  skip_test "shapetool was built without meshoptimizer (Debian package libmeshoptimizer-dev)"
fi
[ "$status" = 0 ] || fail "small.obj --fit: $(cat err.txt)"

# record_counts ARCHIVE: V P wheels, of the first entry.
record_counts() {
  python3 - "$1" <<'PY'
import sys
from fixtures import entry_data, primitives
data = entry_data(sys.argv[1])[0][1]
print(data[0], data[1], sum(1 for p in primitives(data) if p[0] == 12))
PY
}
# fit_figures ERR ENTRY: the three silhouette figures of its fit line.
fit_figures() {
  sed -n "s/^shapetool: $2: fitted [0-9]* → [0-9]* triangles in [0-9]* polygons on [0-9]* vertices; silhouette \([0-9.]*\) front, \([0-9.]*\) side, \([0-9.]*\) top$/\1 \2 \3/p" "$1"
}

# 1. The car: one entry car1 with its four wheels, within the limits,
# drawn, its outline kept; the same bytes on every run.
expect_failure 'more than the 255 of each a shape record holds' st import car.obj -o car.3sh
st import car.obj --fit -o car.3sh 2>err.txt || fail "car.obj --fit: $(cat err.txt)"
st list car.3sh | grep -q '^1 entry' || fail "car.obj --fit: not one entry"
read -r v p wheels <<<"$(record_counts car.3sh)"
[ "$wheels" = 4 ] && [ "$v" -le 255 ] && [ "$p" -le 255 ] || fail "car.obj --fit: V $v, P $p, $wheels wheels"
read -r front side top <<<"$(fit_figures err.txt car1)"
[ -n "$top" ] || fail "car.obj --fit: no fit line: $(cat err.txt)"
python3 -c "import sys; sys.exit(not min($front, $side, $top) >= 0.9)" || fail "car.obj --fit: silhouette $front $side $top"
"$bin/polysnap" -o car.tga car.3sh 2>/dev/null
python3 - <<'PY' || fail "polysnap drew little of the fitted car"
from fixtures import read_tga
w, h, _, rows, _ = read_tga("car.tga")
assert sum(tuple(p[:3]) != (255, 0, 255) for r in rows for p in r) > w * h // 10
PY
st import car.obj --fit -o again.3sh 2>/dev/null
cmp car.3sh again.3sh || fail "two fits of car.obj differ"

# 2. An entry that fits is untouched: the same bytes and the same words.
for model in small.obj example.3sh; do
  if [ "$model" != small.obj ]; then st export "$model" -o model.glb && model=model.glb; fi
  st import "$model" -o plain.3sh 2>plain.txt
  st import "$model" --fit -o fitted.3sh 2>fitted.txt
  cmp plain.3sh fitted.3sh || fail "$model: --fit changed an entry that fits"
  cmp plain.txt fitted.txt || fail "$model: --fit said more: $(cat fitted.txt)"
done

# 3. Materials stay on their faces: the seam between them stays where it
# was (y 0, where the body is smooth), each polygon on its side of it; one
# whose faces all vanish is named.
st import two.obj --fit -o two.3sh 2>err.txt || fail "two.obj --fit: $(cat err.txt)"
python3 - <<'PY' || fail "two.obj: a face took the other material"
from fixtures import entry_data, primitives
by_material = {}
for t, _, materials, corners in primitives(entry_data("two.3sh")[0][1]):
    if 3 <= t <= 10:
        by_material.setdefault(materials[0], []).append([y for _, y, _ in corners])
assert len(by_material) == 2, by_material.keys()
rear, front = sorted(by_material.values(), key=lambda faces: sum(map(sum, faces)) / len(faces))
assert all(y <= 0 for f in rear for y in f) and all(y >= 0 for f in front for y in f)
PY
grep -q 'lost all its faces' err.txt && fail "two.obj: $(cat err.txt)"
st import badge.obj --fit -o badge.3sh 2>err.txt || fail "badge.obj --fit: $(cat err.txt)"
grep -q '^shapetool: warning: car1: material "badge" lost all its faces in the fit$' err.txt ||
  fail "badge.obj: the lost material is not named: $(cat err.txt)"
[ "$(grep -c 'lost all its faces' err.txt)" = 1 ] || fail "badge.obj: $(cat err.txt)"

# 4. Refusals: many separate parts, with the worst view's figure; no output
# is made and one already there is left alone. The floor decides.
expect_failure 'a model of many separate parts cannot fit one record' st import cubes.obj --fit -o cubes.3sh
grep -Eq 'keeps too little of the model.s outline: 0\.[0-9]{3} in the (front|side|top) view, under the 0\.85' err.txt ||
  fail "cubes.obj: $(cat err.txt)"
[ ! -e cubes.3sh ] || fail "cubes.obj: a refused fit left an output"
echo kept >old.3sh
expect_failure 'cannot fit one record' st import cubes.obj --fit -o old.3sh
[ "$(cat old.3sh)" = kept ] || fail "cubes.obj: a refused fit replaced the output"
expect_failure 'the wheels, spheres, lines and points kept as they are need 400 vertices and 200 primitives' \
  st import strokes.obj --fit -o strokes.3sh
while read -r model floor outcome; do
  status=0
  st import "$model" --fit --fit-min-silhouette "$floor" -o floor.3sh 2>err.txt || status=$?
  case $outcome in
    fits) [ "$status" = 0 ] || fail "$model at floor $floor: $(cat err.txt)" ;;
    refused) [ "$status" = 1 ] && grep -q "under the $floor of" err.txt || fail "$model at floor $floor: status $status: $(cat err.txt)" ;;
  esac
done <<'EOF'
cubes.obj 0 fits
car.obj 1 refused
car.obj 0.9 fits
EOF

# 5. The options, refused in one line each.
while IFS='|' read -r words text; do
  # shellcheck disable=SC2086
  expect_failure "$text" st import car.obj $words -o options.3sh
  [ ! -e options.3sh ] || fail "$words: left an output"
done <<'EOF'
--fit-min-silhouette 0.9|--fit-min-silhouette requires --fit
--fit --fit-min-silhouette 1.5|not in range
--fit --fit-min-silhouette=-0.1|not in range
--fit --fit-min-silhouette half|not in range
--fit --fit-min-silhouette|--fit-min-silhouette
EOF

# 6. --library fits each entry on its own: the one too large is fitted, the
# other is what it is alone.
st import library.obj --library --fit -o library.3sh 2>err.txt || fail "library.obj: $(cat err.txt)"
[ "$(grep -c ': fitted ' err.txt)" = 1 ] && [ -n "$(fit_figures err.txt big)" ] || fail "library.obj: $(cat err.txt)"
st import smal.obj --library -o smal.3sh 2>/dev/null
python3 - <<'PY' || fail "library.obj: the entry that fits changed"
from fixtures import entry_data
entries = dict(entry_data("library.3sh"))
assert entries[b"smal"] == entry_data("smal.3sh")[0][1]
assert entries[b"big\0"][0] <= 255
PY

# 7. An edited export rebuilt: the example car with a panel of 3,200 triangles
# on its roof and a line across it keeps its wheels, sphere, lines, point
# and paint jobs, and says the line no longer lies on the body.
st export example.3sh -o edited.obj
python3 - <<'PY'
from fixtures import metres
lines = open("edited.obj").read().split("\n")
at = next(i for i, l in enumerate(lines) if l.startswith("#shapetool-extras"))
n = 40
panel = ["o panel", "usemtl mat1"]
for i in range(n + 1):
    for j in range(n + 1):
        panel.append("v %.6f %.6f %.6f" % metres((-20 + 40 * j / n, -40 + 80 * i / n, 42)))
m = (n + 1) ** 2
for i in range(n):
    for j in range(n):
        a = i * (n + 1) + j
        panel.append("f " + " ".join(str(k - m) for k in (a, a + 1, a + n + 2, a + n + 1)))
panel.append(f"l {5 * (n + 1) + 5 - m} {5 * (n + 1) + 15 - m}")
open("edited.obj", "w").write("\n".join(lines[:at] + panel + lines[at:]))
PY
st import edited.obj --fit -o edited.3sh 2>err.txt || fail "edited.obj: $(cat err.txt)"
[ -n "$(fit_figures err.txt car1)" ] || fail "edited.obj: no fit line: $(cat err.txt)"
grep -q '^shapetool: warning: car1: 1 of its 5 lines and points no longer lie on the fitted body' err.txt ||
  fail "edited.obj: no word of the loose line: $(cat err.txt)"
python3 - <<'PY' || fail "edited.obj lost what it kept"
from fixtures import entry_data, primitives
def kinds(path):
    data = entry_data(path)[0][1]
    p = primitives(data)
    return data[2], [sum(1 for q in p if q[0] == t) for t in (1, 2, 11, 12)]
jobs, counts = kinds("edited.3sh")
assert (jobs, counts) == (kinds("example.3sh")[0], [1, 4, 1, 4]), (jobs, counts)
PY
echo "fit: all cases passed"
