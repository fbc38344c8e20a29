#!/usr/bin/env bash
# One Wine prefix and one wineserver for a whole test run of the Windows
# build: "start PREFIX" makes the prefix the first time (about 10 s) and
# keeps the server up, "stop PREFIX" ends it. Every program started between
# the two shares that server instead of paying its start-up.
set -euo pipefail
what=$1
export WINEPREFIX=$2 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
source "$(dirname "$0")/../support/optional_tool.sh"
command -v wine >/dev/null || skip_test "wine not installed (Debian packages wine and wine64)"
case $what in
  start)
    mkdir -p "$WINEPREFIX"
    # Nothing that stays behind may hold the test's output open.
    # One already running for this prefix is kept.
    wineserver -p </dev/null >/dev/null 2>&1 || true
    [ -f "$WINEPREFIX/system.reg" ] || wineboot -i </dev/null >/dev/null 2>&1
    # Wine's own services start with the first program and stay; started
    # here they hold no test's output open.
    wine cmd /c exit 0 </dev/null >/dev/null 2>&1
    ;;
  stop)
    wineserver -k </dev/null >/dev/null 2>&1 || true
    ;;
esac
