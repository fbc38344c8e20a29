#!/usr/bin/env bash
# Makes the README's pictures of shapetool, 640x400 a side, each model as
# polysnap draws it (left) and drawn by Mesa's software OpenGL from the
# same camera with back faces culled (right):
#   examples/shapetool_side_by_side.png  the example car and its glTF export
#   examples/shapetool_fit.png           examples/coupe.glb as import --fit
#                                        makes it, and the model itself
#   tools/shapetool_pictures.sh BUILD_DIR   (e.g. build/release)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "$1")
src=$PWD
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp examples/car.3sh examples/coupe.glb examples/defmat.txt "$work/"
cd "$work"
# side_by_side LEFT.tga RIGHT.ppm PICTURE
side_by_side() {
  /usr/bin/python3 - "$@" <<'PY'
import sys
from PIL import Image
left = Image.open(sys.argv[1]).convert("RGB")
right = Image.open(sys.argv[2]).convert("RGB")
both = Image.new("RGB", (left.width + right.width + 8, left.height), (255, 255, 255))
both.paste(left, (0, 0))
both.paste(right, (left.width + 8, 0))
both.save(sys.argv[3], optimize=True)
PY
}
"$build/driver/polysnap" car.3sh 1 640 400
"$build/driver/shapetool" export car.3sh -o car.glb
"$build/tests/shapetool_coverage_render" car.glb 640 400 gl.ppm
side_by_side car.tga gl.ppm "$src/examples/shapetool_side_by_side.png"
"$build/driver/shapetool" import coupe.glb --fit -o fitted.3sh 2>/dev/null
"$build/driver/polysnap" fitted.3sh 1 640 400
"$build/tests/shapetool_coverage_render" coupe.glb 640 400 coupe.ppm
side_by_side fitted.tga coupe.ppm "$src/examples/shapetool_fit.png"
