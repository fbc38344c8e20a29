#!/usr/bin/env bash
# Devices at polyscene's output: a character device is written as a stream
# and stays, a block device is refused. As root the old writer replaced a
# device by a regular file; only in a mount namespace of its own, where /dev
# is a scratch tmpfs, may a test let the program at /dev/null.
set -euo pipefail
bin=$1
src=$2
source "$src/tests/support/optional_tool.sh"
source "$src/tests/support/cli_cases.sh"
polyscene=$bin/polyscene

is_root || skip_test "needs root, for a mount namespace with devices of its own"
command -v unshare > /dev/null && unshare -m true 2> /dev/null || skip_test "needs unshare -m (util-linux)"

case_name="devices at the output"
copy_example_race "$src" run && cd run
expect 0 "" -- unshare -m bash -c "
  mount --make-rprivate / && mount -t tmpfs none /dev && mknod /dev/null c 1 3 && chmod 666 /dev/null &&
  '$polyscene' --size 32x24 -o /dev/null race1 scenery1.lib scenery2.lib &&
  [ -c /dev/null ] && mknod /dev/sock_like b 7 200 &&
  ! '$polyscene' --size 32x24 -o /dev/sock_like race1 scenery1.lib scenery2.lib 2> /dev/null && [ -b /dev/sock_like ]"
done_case
echo "polyscene_devices.sh: ok"
