#!/usr/bin/env bash
# Every fuzz-corpus shape that loads comes back byte for byte through .glb.
source "$(dirname "$0")/common.bash"
# The seeds carry two bytes of their own before the archive.
mkdir seeds
for f in "$src"/fuzz/corpus/car_archive/* "$src"/fuzz/corpus/shape_library/*; do
  tail -c +3 "$f" >"seeds/$(basename "$(dirname "$f")")_$(basename "$f")"
done
checked=0
round_trip_entries glb seeds/*
[ "$checked" -ge 10 ] || fail "only $checked round trips ran"
echo "round trip corpus: $checked exports came back byte for byte"
