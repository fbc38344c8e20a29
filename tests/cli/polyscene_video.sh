#!/usr/bin/env bash
# polyscene's videos: what ffprobe reads of each format, FFV1 frames equal to
# the pictures composited on the background, GIF indices equal to the 8-bit
# conversion, and the refusals and failures that leave no file.
set -euo pipefail
bin=$1
src=$2
source "$src/tests/support/optional_tool.sh"
source "$src/tests/support/cli_cases.sh"
polyscene=$bin/polyscene
need_command ffprobe ffmpeg
need_command ffmpeg ffmpeg
need_program "$bin/shapetool" "needs libtinygltf-dev, nlohmann-json3-dev and libcli11-dev"
python=
for p in python3 /usr/bin/python3; do
  if "$p" -c 'import PIL' 2> /dev/null; then python=$p; break; fi
done
[ -n "$python" ] || skip_test "Pillow not installed (Debian package python3-pil)"
check="$python $src/tests/cli/video_frames.py"
race=(race1 scenery1.lib scenery2.lib)
copy_example_race "$src" run && cd run
work=$PWD

probe() {
  ffprobe -v error -count_frames -select_streams v:0 -of default=noprint_wrappers=1 \
    -show_entries stream=codec_name,width,height,avg_frame_rate,nb_read_frames,pix_fmt,color_space,color_range "$1"
}

# name | options | what ffprobe must read (codec, size, rate, frames and, for
# 4:2:0, the BT.709 limited-range tags)
while IFS='|' read -r name options want; do
  case_name="ffprobe $name $options"
  # shellcheck disable=SC2086
  expect 0 "" -- "$polyscene" --size 64x48 $options -o "$name" "${race[@]}"
  got=$(probe "$name" | tr '\n' ' ')
  for w in $want; do
    [[ " $got" == *" $w "* ]] || fail "ffprobe of $name reads '$got', want $w"
  done
  rm "$name"
done <<'TABLE'
a.mp4|--frames 0:19|codec_name=h264 width=64 height=48 avg_frame_rate=20/1 nb_read_frames=20 pix_fmt=yuv420p color_space=bt709 color_range=tv
b.webm|--frames 0:19 --speed 0.5|codec_name=vp9 width=64 height=48 avg_frame_rate=10/1 nb_read_frames=20 pix_fmt=yuv420p color_space=bt709 color_range=tv
c.mkv|--frames 10:29 --speed 2|codec_name=ffv1 width=64 height=48 avg_frame_rate=40/1 nb_read_frames=20 pix_fmt=bgr0
d.MP4|--frame 5 --quality 90|codec_name=h264 nb_read_frames=1
e.gif|--frames 0:19|codec_name=gif width=64 height=48 avg_frame_rate=20/1 nb_read_frames=20
f.gif|--frames 0:19 --speed 0.25|avg_frame_rate=5/1 nb_read_frames=20
g.gif|--frames 0:19 --speed 4|avg_frame_rate=20/1 nb_read_frames=5
h.mkv|--frames 0:2 --size 63x47|width=63 height=47 nb_read_frames=3
TABLE

# The GIF delays themselves: 5/S hundredths, or every S-th frame at 5.
case_name="GIF delays"
for s in 0.5:10:8 2:5:4; do
  IFS=: read -r speed hundredths frames <<< "$s"
  expect 0 "" -- "$polyscene" --size 32x24 --frames 0:7 --speed "$speed" -o d.gif "${race[@]}"
  got=$(ffprobe -v error -show_entries packet=duration -of csv=p=0 d.gif | sort -u | tr '\n' ' ')
  [ "$got" = "$hundredths " ] || fail "speed $speed: delays '$got', want $hundredths"
  [ "$(ffprobe -v error -show_entries packet=duration -of csv=p=0 d.gif | wc -l)" = "$frames" ] ||
    fail "speed $speed: want $frames frames"
done

# Every FFV1 frame, decoded, is polyscene's picture of it with the clear
# colour made the background, byte for byte; a run at the edge of the race
# and one over a chosen colour.
for c in "0:11|87CEEB|" "190:199|204060|--background #204060" "60:63|ff00ff|--background ff00FF --no-panel --follow 2"; do
  IFS='|' read -r frames colour options <<< "$c"
  case_name="FFV1 frames $frames on $colour"
  # shellcheck disable=SC2086
  expect 0 "" -- "$polyscene" --size 96x64 --frames "$frames" $options -o lossless.mkv "${race[@]}"
  # shellcheck disable=SC2086
  expect 0 "" -- "$polyscene" --size 96x64 --frames "$frames" ${options/--background*ff00FF/} -o still.tga "${race[@]}"
  if [[ $options == --background\ \#* ]]; then
    # A still given a background is filled too, and written without alpha.
    expect 0 "" -- "$polyscene" --size 96x64 --frames "$frames" $options -o filled.tga "${race[@]}"
    [ "$(head -c 17 filled_00190.tga | tail -c 1 | od -An -tu1 | tr -d ' ')" = 24 ] || fail "filled still not 24-bit"
    rm filled_*.tga
  fi
  ffmpeg -v error -i lossless.mkv -f rawvideo -pix_fmt rgb24 - > frames.rgb
  $check rgb frames.rgb 96 64 "$colour" still_*.tga || fail "decoded frames differ"
  rm still_*.tga lossless.mkv frames.rgb
done

# Every GIF frame's indices are shapetool convert --depth 8 of the picture
# composited (polyscene's still with --background).
case_name="GIF indices"
expect 0 "" -- "$polyscene" --size 80x60 --frames 40:51 -o levels.gif "${race[@]}"
expect 0 "" -- "$polyscene" --size 80x60 --frames 40:51 --background 87CEEB -o sky.tga "${race[@]}"
for f in sky_*.tga; do "$bin/shapetool" convert --depth 8 "$f" -o "eight${f#sky}"; done
$check gif levels.gif eight_*.tga || fail "GIF frames differ from the 8-bit conversion"
rm sky_*.tga eight_*.tga levels.gif

# Refused before anything is drawn (the race is not even looked at), with
# one line and no file.
while IFS='|' read -r options err; do
  case_name="refused: $options"
  # shellcheck disable=SC2086
  expect 1 "$err" -- "$polyscene" $options nosuchrace x.lib
  no_leftovers
  [ -z "$(find . -maxdepth 1 -name 'o.*')" ] || fail "a file was left"
done <<'TABLE'
--size 63x48 -o o.mp4|polyscene: mp4 needs an even width and height (its colour is kept at half size): 63x48
--size 64x47 -o o.webm|polyscene: webm needs an even width and height (its colour is kept at half size): 64x47
--speed 3 -o o.gif|polyscene: a GIF takes the speeds 0.25, 0.5, 1, 2, 4 and 8 only (its delays are whole hundredths)
--speed 0.3 -o o.gif|polyscene: a GIF takes the speeds 0.25, 0.5, 1, 2, 4 and 8 only (its delays are whole hundredths)
--speed 9 -o o.mp4|polyscene: bad speed (want 0.25 to 8, such as 2 or 0.5): 9 (try --help)
--quality 101 -o o.mp4|polyscene: bad quality (want 0 to 100): 101 (try --help)
--quality 50 -o o.mkv|polyscene: --quality is for a lossy video (.mp4 or .webm) (try --help)
--speed 2 -o o.tga|polyscene: --speed and --quality are for a video (.mp4, .webm, .mkv or .gif) (try --help)
--background 87CEE -o o.mp4|polyscene: bad background (want RRGGBB in hex, such as 87CEEB): 87CEE (try --help)
--background 87CEEG -o o.mp4|polyscene: bad background (want RRGGBB in hex, such as 87CEEB): 87CEEG (try --help)
TABLE

# A video needs a file it can seek in: a FIFO or a device is refused.
case_name="stream outputs"
mkfifo pipe.mp4
ln -s /dev/null null.mkv
expect 1 "polyscene: pipe.mp4: a video needs a regular file, not a stream" -- "$polyscene" -o pipe.mp4 "${race[@]}"
expect 1 "polyscene: null.mkv: a video needs a regular file, not a stream" -- "$polyscene" -o null.mkv "${race[@]}"
[ -p pipe.mp4 ] && [ -L null.mkv ] || fail "a stream output was replaced"
rm pipe.mp4 null.mkv

# A write that fails (a file size limit) leaves the old file and no
# temporary one; an existing file's mode is kept.
case_name="write cut"
expect_write_cut cut.mkv "polyscene: cut.mkv: cannot write the video: Input/output error" -- \
  "$polyscene" --size 160x120 --frames 0:19 -o cut.mkv "${race[@]}"
case_name="mode kept"
echo old > kept.mp4 && chmod 640 kept.mp4
expect 0 "" -- "$polyscene" --size 32x24 --frames 0:3 -o kept.mp4 "${race[@]}"
[ "$(mode_of kept.mp4)" = 640 ] || fail "mode $(mode_of kept.mp4), want 640"
[ "$(probe kept.mp4 | grep nb_read_frames)" = nb_read_frames=4 ] || fail "kept.mp4 is not the new video"

# The same bytes however many workers draw the frames, in every format.
for ext in mp4 webm mkv gif; do
  case_name="workers $ext"
  expect 0 "" -- "$polyscene" --size 64x48 --frames 0:23 -j 1 -o one.$ext "${race[@]}"
  expect 0 "" -- "$polyscene" --size 64x48 --frames 0:23 -j 5 -o five.$ext "${race[@]}"
  cmp -s one.$ext five.$ext || fail "one.$ext and five.$ext differ"
done

# Interrupted, a run leaves neither the video nor its temporary file.
case_name="interrupted"
set +e
# One worker, so the run is sure to outlast the second on any machine.
timeout -s INT 1 "$polyscene" -j 1 --size 1920x1080 --frames 0: -o stopped.mp4 "${race[@]}" 2> err.txt
status=$?
set -e
[ "$status" = 124 ] || fail "status $status: the run was not interrupted"
[ ! -e stopped.mp4 ] || fail "an interrupted run left its video"
no_leftovers
cd "$work"
echo "polyscene_video.sh: ok"
