# Sourced by command tests whose cases need a user that permissions bind,
# which root is not. As root such a case runs as nobody, in a fresh 0755
# directory with copies of the programs and of the case's scratch folder:
# the build and scratch trees may lie where nobody cannot reach.
#
#   unprivileged PROGRAM...
#
# enters a copy of the current directory that the user owns, puts the
# programs in $user_bin and sets $as_user to the prefix that runs a command
# as that user. Set up what the user must not reach after the call, so the
# copy keeps its modes as made.
as_user=()
user_bin=
user_dirs=()
unprivileged() {
  local top
  top=$(mktemp -d)
  user_dirs+=("$top")
  chmod 755 "$top"
  mkdir "$top/bin" && cp "$@" "$top/bin/"
  cp -r . "$top/case"
  user_bin=$top/bin
  if [ "$(id -u)" = 0 ]; then
    command -v runuser > /dev/null && id -u nobody > /dev/null 2>&1 ||
      skip_test "as root, these cases run as nobody through runuser (util-linux), and one is missing"
    chmod -R a+rX "$top/bin" "$top/case"
    chown -R nobody "$top/case"
    as_user=(runuser -u nobody --)
  fi
  cd "$top/case"
}
remove_user_dirs() {
  [ ${#user_dirs[@]} = 0 ] || rm -rf "${user_dirs[@]}"
}
