#!/usr/bin/env bash
# Writes the seeds of shapetool's fuzz targets under CORPUS_ROOT: for
# shapetool_import, small exports of every format (a format byte, then the
# file), a hand-written OBJ and a body for the fit; for shapetool_list,
# archives with odd names, records cut short or outside the file and
# entries sharing one record.
#   bash fuzz/shapetool_seeds.sh SHAPETOOL [CORPUS_ROOT]
# CORPUS_ROOT defaults to the kept corpora, fuzz/corpus.
set -euo pipefail
shapetool=$(realpath "$1")
root=$(realpath "${2:-$(dirname "$0")/corpus}")
out=$root/shapetool_import
mkdir -p "$out" "$root/shapetool_list"
cd "$(dirname "$0")/.."
tree=$PWD
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export PYTHONPATH=$PWD/tests/shapetool
cd "$work"
python3 -c 'from fixtures import *; open("kind.3sh","wb").write(archive([("kind", every_kind())]))
open("box.3sh","wb").write(archive([("car1", record([(0,0,0),(512,0,0),(0,512,0),(0,0,512)], [(3,1,[1],[0,1,2]),(4,0,[2],[0,1,3,2])]))]))'
seed() { { printf "\\$(printf %03o "$1")"; cat "$2"; } >"$out/$3"; }
for shape in kind box; do
  "$shapetool" export $shape.3sh -o $shape.glb
  "$shapetool" export $shape.3sh -o $shape.gltf
  "$shapetool" export $shape.3sh -o $shape.obj
  seed 0 $shape.glb ${shape}_glb
  seed 1 $shape.gltf ${shape}_gltf
  seed 2 $shape.obj ${shape}_obj
done
printf 'o a\nv 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nf 1 2 4 3\nl 1 4\np 2\ng b\nv 0 0 1\nf -1 1 2\n' >hand.obj
seed 2 hand.obj hand_obj
# A body too large for a record, small enough for the fit's pass.
python3 -c 'from fixtures import *; open("body.obj", "w").write(obj_text([("body", [(lambda v, f: (v, [(c, "m") for c, _ in f]))(*rounded_body(16, 20))])]))'
seed 2 body.obj body_obj
python3 - "$root/shapetool_list" <<'PY'
import struct, sys
from fixtures import archive, every_kind, record
out = sys.argv[1]
tri = record([(0, 0, 0), (512, 0, 0), (0, 512, 0)], [(3, 0, [1], [0, 1, 2]), (2, 0, [1], [0, 9])])
jobs = record([(0, 0, 0), (512, 0, 0), (0, 512, 0)], [(3, 1, list(range(40)), [0, 1, 2])] * 3, paint_jobs=40)
seeds = {
    "kind": archive([("kind", every_kind())]),
    "odd_names": archive([("car1", tri), ("c\x1b[", tri), ("\xff\"\\", tri), ("cut", tri[:20])]),
    # Three entries at offset 0: one record listed three times.
    "shared": b"\xee" * 4 + struct.pack("<h", 3) + b"ab01ab02ab03" + b"\0" * 12 + jobs,
    "outside": b"\xee" * 4 + struct.pack("<h", 1) + b"car1" + struct.pack("<i", 1 << 20) + tri,
}
for name, data in seeds.items():
    open(f"{out}/{name}", "wb").write(data)
PY
cp "$tree/examples/car.3sh" "$root/shapetool_list/example_car"
