#!/usr/bin/env bash
# One test of the web build: builds the site with the web preset (quick when
# it is up to date), then
#   run.sh car|race <directory of polysnap and polyscene>
#     drives that view in headless Chromium against the native pictures;
#   run.sh sincos <native sincos_check>
#     compares the engine's sin and cos of the two builds bit for bit, and
#     of a native run told that the CPU has no FMA (a C library call would
#     change with that).
# POLYSNAP_WEB_SCREENSHOTS=DIR also leaves the views' screenshots there.
set -euo pipefail
view=$1
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../.." && pwd)
source "$src/tests/support/optional_tool.sh"

if [ "$view" = sincos ]; then
  native=$("$2")
  no_fma=$(GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2,-FMA,-FMA4 "$2")
  [ "$native" = "$no_fma" ] || { echo "FAIL: sin and cos differ without FMA: $native, $no_fma" >&2; exit 1; }
fi
need_command emcc emscripten
need_command node nodejs
[ -d /usr/share/nodejs/acorn ] || skip_test "needs acorn for emscripten's optimiser (Debian package node-acorn)"
if [ "$view" != sincos ]; then
  command -v chromium >/dev/null 2>&1 || [ -n "${POLYSNAP_CHROMIUM:-}" ] || skip_test "needs chromium (Debian package chromium)"
  [ -d "$src/node_modules/puppeteer-core" ] || skip_test "needs puppeteer-core (npm ci --no-audit --no-fund)"
fi

# One build at a time: the tests may run in parallel.
mkdir -p "$src/build"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! (cd "$src" && flock "$src/build/web.lock" cmake --workflow --preset web) >"$log" 2>&1; then
  tail -n 30 "$log" >&2
  echo "FAILED: cmake --workflow --preset web" >&2
  exit 1
fi

if [ "$view" = sincos ]; then
  web=$(node "$src/build/web-build/web/sincos_check.js")
  [ "$native" = "$web" ] || { echo "FAIL: sin and cos differ: native $native, web $web" >&2; exit 1; }
  echo "ok   sin and cos agree over $native"
  exit 0
fi
bin=$(cd "$2" && pwd)
exec node "$here/${view}_view_test.mjs" "$bin" ${POLYSNAP_WEB_SCREENSHOTS:+"$POLYSNAP_WEB_SCREENSHOTS"}
