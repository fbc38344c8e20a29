#!/usr/bin/env bash
# The web tests' fixture: builds the site once, with the web preset's
# settings, into this build's own tree.
#   build_site.sh WEB_DIR
# leaves the build in WEB_DIR/build and the site in WEB_DIR/site.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../.." && pwd)
source "$src/tests/support/optional_tool.sh"

need_command emcc emscripten
need_command node nodejs
[ -d /usr/share/nodejs/acorn ] || skip_test "needs acorn for emscripten's optimiser (Debian package node-acorn)"

dir=$1
mkdir -p "$dir"
export NODE_PATH=/usr/share/nodejs
log=$dir/build.log
if ! { (cd "$src" && cmake --preset web -B "$dir/build" -DPOLYSNAP_WEB_SITE="$dir/site") &&
       cmake --build "$dir/build" --target web_site -j 4; } > "$log" 2>&1; then
  tail -n 30 "$log" >&2
  echo "FAILED: the web build (whole log in $log)" >&2
  exit 1
fi
echo "site built in $dir/site"
