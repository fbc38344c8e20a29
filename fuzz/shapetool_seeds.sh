#!/usr/bin/env bash
# Writes the seeds of fuzz_shapetool_import: small exports of every format
# (a format byte, then the file) and a hand-written OBJ.
#   bash fuzz/shapetool_seeds.sh SHAPETOOL [OUT_DIR]
# OUT_DIR defaults to the kept corpus, fuzz/corpus/shapetool_import.
set -euo pipefail
shapetool=$(realpath "$1")
out=$(realpath "${2:-$(dirname "$0")/corpus/shapetool_import}")
cd "$(dirname "$0")/.."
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
