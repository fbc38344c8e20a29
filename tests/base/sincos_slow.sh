#!/usr/bin/env bash
# The large sets: every angle a replay frame can give, the track's angles and
# random ones, proven with mpmath and compared with the engine's sin and cos.
#   sincos_slow.sh <sincos_eval>
set -euo pipefail
src=$(cd "$(dirname "$0")/../.." && pwd)
source "$src/tests/support/optional_tool.sh"
[ -x /usr/bin/python3 ] || skip_test "needs /usr/bin/python3"
/usr/bin/python3 -c "import mpmath" 2>/dev/null || skip_test "needs mpmath (Debian package python3-mpmath)"
exec /usr/bin/python3 "$src/tools/sincos_reference.py" check "$1"
