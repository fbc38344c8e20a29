#!/usr/bin/env bash
# One browser test of the web page: builds the site with the web preset
# (quick when it is up to date), then drives it in headless Chromium.
#   run.sh car|race <directory of polysnap and polyscene>
# POLYSNAP_WEB_SCREENSHOTS=DIR also leaves the views' screenshots there.
set -euo pipefail
view=$1
bin=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../.." && pwd)
source "$src/tests/support/optional_tool.sh"

need_command emcc emscripten
need_command node nodejs
command -v chromium >/dev/null 2>&1 || [ -n "${POLYSNAP_CHROMIUM:-}" ] || skip_test "needs chromium (Debian package chromium)"
[ -d "$src/node_modules/puppeteer-core" ] || skip_test "needs puppeteer-core (npm ci --no-audit --no-fund)"
[ -d /usr/share/nodejs/acorn ] || skip_test "needs acorn for emscripten's optimiser (Debian package node-acorn)"

# One build at a time: the tests may run in parallel.
mkdir -p "$src/build"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! (cd "$src" && flock "$src/build/web.lock" cmake --workflow --preset web) >"$log" 2>&1; then
  tail -n 30 "$log" >&2
  echo "FAILED: cmake --workflow --preset web" >&2
  exit 1
fi
exec node "$here/${view}_view_test.mjs" "$bin" ${POLYSNAP_WEB_SCREENSHOTS:+"$POLYSNAP_WEB_SCREENSHOTS"}
