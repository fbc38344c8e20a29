#!/usr/bin/env bash
# One test of the web build, over the site the web_site fixture built
# (tests/web/build_site.sh) in WEB_DIR:
#   run.sh car|race WEB_DIR <directory of polysnap and polyscene>
#     drives that view in headless Chromium against the native pictures;
#   run.sh playback - <directory of polyscene>
#     plays polyscene's MP4 and WebM videos in headless Chromium (no site);
#   run.sh sincos WEB_DIR <native sincos_check>
#     compares the engine's sin and cos of the two builds bit for bit, and
#     of a native run told that the CPU has no FMA (a C library call would
#     change with that).
#   run.sh fill WEB_DIR <native fill_check>
#     checks the runs both builds fill and compares them bit for bit;
#   run.sh coordinate WEB_DIR <native coordinate_check>
#     the same for the rounding of coordinates to pixels.
# POLYSNAP_WEB_SCREENSHOTS=DIR also leaves the views' screenshots there.
set -euo pipefail
view=$1
web_dir=$2
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../.." && pwd)
source "$src/tests/support/optional_tool.sh"

if [ "$view" = sincos ]; then
  native=$("$3")
  no_fma=$(GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2,-FMA,-FMA4 "$3")
  [ "$native" = "$no_fma" ] || { echo "FAIL: sin and cos differ without FMA: $native, $no_fma" >&2; exit 1; }
fi
case $view in fill|coordinate) native=$("$3") ;; esac
need_command node nodejs
if [ "$view" != playback ]; then
  need_command emcc emscripten
  [ -d /usr/share/nodejs/acorn ] || skip_test "needs acorn for emscripten's optimiser (Debian package node-acorn)"
fi
if [ "$view" = race ]; then
  need_command ffprobe ffmpeg
fi
if [ "$view" = car ] || [ "$view" = race ] || [ "$view" = playback ]; then
  command -v chromium >/dev/null 2>&1 || [ -n "${POLYSNAP_CHROMIUM:-}" ] || skip_test "needs chromium (Debian package chromium)"
  [ -d "$src/node_modules/puppeteer-core" ] || skip_test "needs puppeteer-core (npm ci --no-audit --no-fund)"
fi
[ "$view" = playback ] || [ -s "$web_dir/site/polysnap.wasm" ] || { echo "FAILED: no site in $web_dir/site (the web_site fixture builds it)" >&2; exit 1; }

if [ "$view" = sincos ]; then
  web=$(node "$web_dir/build/web/sincos_check.js")
  [ "$native" = "$web" ] || { echo "FAIL: sin and cos differ: native $native, web $web" >&2; exit 1; }
  echo "ok   sin and cos agree over $native"
  exit 0
fi
if [ "$view" = fill ] || [ "$view" = coordinate ]; then
  web=$(node "$web_dir/build/web/${view}_check.js")
  [ "$native" = "$web" ] || { echo "FAIL: ${view}s differ: native $native, web $web" >&2; exit 1; }
  echo "ok   ${view}s agree over $native"
  exit 0
fi
bin=$(cd "$3" && pwd)
export POLYSNAP_WEB_SITE="$web_dir/site"
script=${view}_view_test.mjs
[ "$view" != playback ] || script=video_playback_test.mjs
exec node "$here/$script" "$bin" ${POLYSNAP_WEB_SCREENSHOTS:+"$POLYSNAP_WEB_SCREENSHOTS"}
