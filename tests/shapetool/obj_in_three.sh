#!/usr/bin/env bash
# The OBJ export in three.js's OBJLoader, in headless Chromium: the faces a
# mesh, the lines and points apart (tests/shapetool/obj_in_three.mjs).
source "$(dirname "$0")/common.bash"
need_command node nodejs
command -v chromium >/dev/null 2>&1 || [ -n "${POLYSNAP_CHROMIUM:-}" ] || skip_test "needs chromium (Debian package chromium)"
[ -d "$src/node_modules/puppeteer-core" ] && [ -d "$src/node_modules/three" ] ||
  skip_test "needs puppeteer-core and three (npm ci --no-audit --no-fund)"
cp "$src/examples/car.3sh" "$src/examples/defmat.txt" .
python3 -c 'from fixtures import *; open("kind.3sh","wb").write(archive([("kind", every_kind())]))'
st export car.3sh -o car.obj
st export kind.3sh --entry kind -o kind.obj
node "$src/tests/shapetool/obj_in_three.mjs" "$work"
