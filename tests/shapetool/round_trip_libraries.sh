#!/usr/bin/env bash
# Every entry of the example race's libraries comes back byte for byte
# through .glb, .gltf and .obj.
source "$(dirname "$0")/common.bash"
checked=0
round_trip_entries "glb gltf obj" "$src"/examples/race/*.lib
[ "$checked" -ge 300 ] || fail "only $checked round trips ran"
echo "round trip libraries: $checked exports came back byte for byte"
