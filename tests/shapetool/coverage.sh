#!/usr/bin/env bash
# Exports drawn by Mesa's software OpenGL from polysnap's camera, back faces
# culled, cover the pixels polysnap covers: the example car's masks agree on
# at least 95 % of their union (wheels and spheres are discs in the engine
# and solids in the export). A car's silhouette is the same from either
# side, so the winding is proven on two one-sided quads that face opposite
# ways: the renderer must show the one polysnap shows, and with its front
# faces taken the other way round it shows the other one.
source "$(dirname "$0")/common.bash"
render=$bin/../tests/shapetool_coverage_render
need_program "$render" "needs libosmesa6-dev and shapetool"
# Mesa keeps a few blocks of its context to the end: its own, not ours.
draw() { ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" "$render" "$@"; }
cp "$src/examples/car.3sh" "$src/examples/defmat.txt" .
python3 - <<'PY'
from fixtures import archive, record
# In the plane x = 20, which faces the camera: one quad wound each way.
v = [(20, -40, 0), (20, -5, 0), (20, -5, 30), (20, -40, 30),
     (20, 5, 0), (20, 40, 0), (20, 40, 30), (20, 5, 30)]
p = [(4, 0, [1], [0, 1, 2, 3]), (4, 0, [2], [7, 6, 5, 4])]
open("quads.3sh", "wb").write(archive([("car1", record(v, p))]))
PY
agreement() {
  python3 - "$@" <<'PY'
import sys
from fixtures import read_tga
w, h, _, rows, _ = read_tga(sys.argv[1])
picture = open(sys.argv[2], "rb").read().split(b"\n", 3)[3]
both = either = 0
for y in range(h):
    for x in range(w):
        ours = tuple(rows[y][x][:3]) != (255, 0, 255)
        theirs = picture[3 * (y * w + x): 3 * (y * w + x) + 3] != b"\xff\x00\xff"
        both += ours and theirs
        either += ours or theirs
print(round(100 * both / max(either, 1), 1))
PY
}
while read -r shape paint w h least most_reversed; do
  cp "$shape.3sh" shape.3sh
  "$bin/polysnap" shape.3sh "$paint" "$w" "$h"
  st export shape.3sh --paint "$paint" -o shape.glb
  draw shape.glb "$w" "$h" right.ppm
  draw shape.glb "$w" "$h" reversed.ppm cw
  got=$(agreement shape.tga right.ppm)
  wrong=$(agreement shape.tga reversed.ppm)
  python3 -c "import sys; sys.exit(not ($got >= $least and $wrong <= $most_reversed))" ||
    fail "$shape paint $paint at ${w}x$h: masks agree on $got % (winding reversed: $wrong %)"
  echo "$shape paint $paint at ${w}x$h: masks agree on $got % of their union, $wrong % with the winding reversed"
done <<'CASES'
car 1 320 200 95 100
car 3 640 400 95 100
car 5 480 320 95 100
quads 1 320 200 95 5
CASES

# A model from elsewhere, its corners indexed as 3D tools write them: the
# README's coupe, fitted into a record, covers what the model itself covers.
cp "$src/examples/coupe.glb" .
if ! st import coupe.glb --fit -o coupe.3sh 2>err.txt; then
  grep -q 'built without' err.txt || fail "coupe.glb --fit: $(cat err.txt)"
  skip_test "shapetool was built without meshoptimizer (Debian package libmeshoptimizer-dev)"
fi
"$bin/polysnap" coupe.3sh 1 640 400
draw coupe.glb 640 400 coupe.ppm
got=$(agreement coupe.tga coupe.ppm)
python3 -c "import sys; sys.exit(not $got >= 95)" || fail "coupe fitted: masks agree on $got %"
echo "coupe fitted at 640x400: masks agree on $got % of its model's"
