#!/usr/bin/env bash
# A 1920x1080 H.264 video of the example race, end to end through polyscene
# (load, draw, composite, convert, encode, write), against the ffmpeg
# program encoding the same frames, read raw from a file, with the same
# settings (libx264 preset medium, CRF 23, 4:2:0 BT.709 limited range,
# bicubic conversion), in the same run. The raw frames are polyscene's own,
# from its lossless video. Prints both means and their ratio; the aim is
# polyscene within 1.15x of ffmpeg.
# Needs hyperfine and ffmpeg; run after `cmake --workflow --preset release`.
# RUNS (default 3) runs of each; FRAMES (default 0:, the whole race).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$root/build/release/driver
runs=${RUNS:-3}
frames=${FRAMES:-0:}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$root/examples/race/." "$work/"
cd "$work"
race=(race1 scenery1.lib scenery2.lib)

"$bin/polyscene" --size 1920x1080 --frames "$frames" -o frames.mkv "${race[@]}"
ffmpeg -v error -i frames.mkv -f rawvideo -pix_fmt bgra frames.bgra
rm frames.mkv

scene="$bin/polyscene --size 1920x1080 --frames $frames -o scene.mp4 ${race[*]}"
encode="ffmpeg -v error -y -f rawvideo -pix_fmt bgra -s 1920x1080 -framerate 20 -i frames.bgra \
-sws_flags bicubic -vf scale=out_color_matrix=bt709:out_range=tv -pix_fmt yuv420p \
-color_primaries bt709 -color_trc bt709 -colorspace bt709 -color_range tv \
-c:v libx264 -preset medium -crf 23 encode.mp4"
hyperfine -N --warmup 1 --runs "$runs" --style basic --export-csv times.csv "$scene" "$encode"
awk -F, 'NR == 2 { s = $2 } NR == 3 { e = $2 } END {
  printf "polyscene %.2f s, ffmpeg %.2f s: %.3fx\n", s, e, s / e }' times.csv
