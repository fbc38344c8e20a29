# Sourced by test scripts. skip_test REASON ends the script as skipped (status
# 77, which CTest is told means skipped) with one line, or as failed when
# POLYSNAP_REQUIRE_ALL=1 asks that everything run, as CI does.
skip_test() {
  if [ "${POLYSNAP_REQUIRE_ALL:-}" = 1 ]; then
    echo "FAILED: required by POLYSNAP_REQUIRE_ALL=1: $*" >&2
    exit 1
  fi
  echo "SKIPPED: $*"
  exit 77
}

# need_command NAME [PACKAGE]: skip unless NAME is on PATH.
need_command() {
  command -v "$1" >/dev/null 2>&1 || skip_test "needs $1${2:+ (Debian package $2)}"
}

# need_program FILE [WHY]: skip unless FILE, a program of ours that is built
# only when its library was found, exists.
need_program() {
  [ -x "$1" ] || skip_test "$(basename "$1") was not built${2:+ ($2)}"
}
