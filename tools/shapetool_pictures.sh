#!/usr/bin/env bash
# Makes examples/shapetool_side_by_side.png for the README: the example car
# as polysnap draws it (left) and its glTF export drawn by Mesa's software
# OpenGL from the same camera with back faces culled (right), 640x400 each.
#   tools/shapetool_pictures.sh BUILD_DIR   (e.g. build/release)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "$1")
src=$PWD
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp examples/car.3sh examples/defmat.txt "$work/"
cd "$work"
"$build/driver/polysnap" car.3sh 1 640 400
"$build/driver/shapetool" export car.3sh -o car.glb
"$build/tests/shapetool_coverage_render" car.glb 640 400 gl.ppm
/usr/bin/python3 - "$src/examples/shapetool_side_by_side.png" <<'PY'
import sys
from PIL import Image
left = Image.open("car.tga").convert("RGB")
right = Image.open("gl.ppm").convert("RGB")
both = Image.new("RGB", (left.width + right.width + 8, left.height), (255, 255, 255))
both.paste(left, (0, 0))
both.paste(right, (left.width + 8, 0))
both.save(sys.argv[1], optimize=True)
PY
