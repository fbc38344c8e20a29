#!/usr/bin/env bash
# polyview in a real window under a virtual X server of its own, driven with
# real input events. Each case compares the window's pixels (colour bytes;
# the window does not show alpha) with polyscene's picture of the same view.
#
#   polyview_window.sh BIN_DIR PAGE_COMPARE SOURCE_DIR OUT_DIR CASE
set -euo pipefail
bin="$(cd "$1" && pwd)"
compare="$2"
source_dir="$3"
out_dir="$4"
case_name="$5"
source "$source_dir/tests/support/optional_tool.sh"
source "$source_dir/tests/support/example_files.sh"
fail() { echo "polyview $case_name: $*" >&2; exit 1; }

need_program "$bin/polyview" "needs SDL2, Debian package libsdl2-dev"
if [ "$case_name" != refusals ] && [ "$case_name" != no_display ]; then
  need_command Xvfb xvfb
  need_command xdotool xdotool
  need_command import imagemagick
fi
[ "$case_name" != no_display ] || need_command convert imagemagick

work=$(mktemp -d)
xvfb_pid=
viewer_pid=
cleanup() {
  [ -z "$viewer_pid" ] || kill "$viewer_pid" 2>/dev/null || true
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
copy_example_race "$source_dir" "$work"
cd "$work"
libs=(scenery1.lib scenery2.lib)
export LSAN_OPTIONS="suppressions=$source_dir/tests/viewer/lsan_window.supp:print_suppressions=0"

# start_x [DEPTH]: a virtual X server of that colour depth (default 24).
start_x() {
  : > display
  Xvfb -displayfd 3 -screen 0 "1280x1024x${1:-24}" -nolisten tcp 3> display > xvfb.log 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s display ] && break
    sleep 0.05
  done
  [ -s display ] || fail "Xvfb did not start: $(cat xvfb.log)"
  export DISPLAY=":$(head -n1 display)"
  # Under a heavy parallel load a server that has just reported its number
  # can still refuse the first connection; wait until it answers.
  for _ in $(seq 100); do
    xdotool getdisplaygeometry > /dev/null 2>&1 && return
    sleep 0.05
  done
  fail "Xvfb on $DISPLAY does not answer: $(cat xvfb.log)"
}

# start_viewer ARGS...: runs polyview on the example race, without its
# overlay unless the case takes it; sets $wid.
start_viewer() {
  local overlay=--no-overlay
  [ "${with_overlay:-}" != 1 ] || overlay=
  "$bin/polyview" $overlay "$@" race1 "${libs[@]}" > viewer.out 2> viewer.err &
  viewer_pid=$!
  wid=
  for _ in $(seq 200); do
    wid=$(xdotool search --onlyvisible --pid "$viewer_pid" 2>/dev/null | head -n1 || true)
    [ -n "$wid" ] && break
    kill -0 "$viewer_pid" 2>/dev/null || fail "polyview ended: $(cat viewer.err)"
    sleep 0.05
  done
  [ -n "$wid" ] || fail "no window appeared"
}

grab() { import -window "$wid" -depth 8 "ppm:$1"; }

# until_shows PICTURE...: waits until the window equals one of the pictures;
# prints its index.
until_shows() {
  local why=
  for _ in $(seq 60); do
    grab shown.ppm
    if why=$("$compare" shown.ppm "$@"); then
      echo "$why"
      return 0
    fi
    sleep 0.1
  done
  fail "the window does not show ${*}: $why"
}

# until_still: waits until two grabs a moment apart are the same; leaves the
# last one in still.ppm.
until_still() {
  grab still.ppm
  for _ in $(seq 50); do
    sleep 0.2
    grab again.ppm
    if cmp -s still.ppm again.ppm; then return 0; fi
    mv again.ppm still.ppm
  done
  fail "the window never stops changing"
}

# until_changed FROM.ppm: waits until the window no longer shows FROM, then
# until it is still.
until_changed() {
  for _ in $(seq 50); do
    grab changed.ppm
    if ! cmp -s changed.ppm "$1"; then
      until_still
      return 0
    fi
    sleep 0.1
  done
  fail "the window still shows $1"
}

scene() { "$bin/polyscene" "$@" race1 "${libs[@]}" || fail "polyscene $* failed"; }
last_frame=$("$bin/scenedump" race1 "${libs[@]}" | awk '$1 == "counts" { print $8 }')

case "$case_name" in
  paused_frame)
    start_x
    scene --frame 30 --follow 1 -o expected.tga
    start_viewer --paused --frame 30 --follow 1
    until_shows expected.tga > /dev/null
    # The README's picture of the viewer is this grab.
    mkdir -p "$out_dir"
    convert shown.ppm "$out_dir/polyview.png"
    ;;
  seek_click)
    start_x
    x=300
    # The panel's seek rule: (x - 24) / scale, ties to even, scale (W - 48) / last.
    frame=$(awk -v x=$x -v w=640 -v last="$last_frame" 'BEGIN { printf "%.0f", (x - 24) / ((w - 48) / last) }')
    [ "$frame" != 30 ] || fail "the click would not move the replay"
    scene --frame "$frame" --follow 1 -o expected.tga
    start_viewer --paused --frame 30
    scene --frame 30 --follow 1 -o start.tga
    until_shows start.tga > /dev/null
    xdotool mousemove --window "$wid" $x 24 click 1
    until_shows expected.tga > /dev/null
    ;;
  follow_keys)
    start_x
    scene --frame 30 --view 3 --follow 2 -o expected.tga
    scene --frame 30 --follow 1 -o start.tga
    start_viewer --paused --frame 30
    until_shows start.tga > /dev/null
    xdotool key --window "$wid" F3 Tab
    until_shows expected.tga > /dev/null
    ;;
  free_view)
    start_x
    scene --frame 30 --follow 1 -o start.tga
    start_viewer --paused --frame 30
    until_shows start.tga > /dev/null
    cp shown.ppm start.ppm
    # F5 starts from the camera just shown: only the caption changes.
    xdotool key --window "$wid" F5
    until_changed start.ppm
    blank_caption() { convert "$1" -fill black -draw 'rectangle 0,44 639,60' "$2"; }
    blank_caption start.ppm start_blank.ppm
    blank_caption still.ppm free_blank.ppm
    cmp -s start_blank.ppm free_blank.ppm || fail "the picture jumped when the free view began"
    cp still.ppm free.ppm
    xdotool key --window "$wid" w w a e
    until_changed free.ppm
    ! cmp -s still.ppm start.ppm || fail "the free camera came back to the start"
    # Dragging with the right button turns the camera.
    cp still.ppm moved.ppm
    xdotool mousemove --window "$wid" 320 300 mousedown 3 mousemove --window "$wid" 360 290 mouseup 3
    until_changed moved.ppm
    xdotool key --window "$wid" F12
    for _ in $(seq 50); do
      [ -s view_00030.tga ] && break
      sleep 0.1
    done
    [ -s view_00030.tga ] || fail "F12 wrote no view_00030.tga: $(cat viewer.err)"
    until_shows view_00030.tga > /dev/null
    # The window may be gone before the key's release reaches it.
    xdotool key --window "$wid" Escape 2> /dev/null || true
    status=0
    wait "$viewer_pid" || status=$?
    viewer_pid=
    [ "$status" = 0 ] || fail "Escape ended polyview with status $status: $(cat viewer.err)"
    [ ! -s viewer.err ] || fail "unexpected message: $(cat viewer.err)"
    ;;
  failed_shot)
    # A picture that cannot be written is one line, and the viewer goes on.
    start_x
    scene --frame 30 --follow 1 -o start.tga
    scene --frame 31 --follow 1 -o next.tga
    start_viewer --paused --frame 30 -o missing/shot.tga
    until_shows start.tga > /dev/null
    xdotool key --window "$wid" F12
    for _ in $(seq 50); do
      [ -s viewer.err ] && break
      sleep 0.1
    done
    [ "$(wc -l < viewer.err)" = 1 ] && grep -q '^polyview: missing/shot_00030.tga: ' viewer.err ||
      fail "a failed picture gave: $(cat viewer.err)"
    xdotool key --window "$wid" Right
    until_shows next.tga > /dev/null
    ;;
  planted_shot)
    # F12's names are made up by the viewer: a link planted at one is not
    # written through. One line, nothing written, and the viewer goes on.
    start_x
    mkdir home
    echo notes > home/notes.txt
    scene --frame 30 --follow 1 -o start.tga
    scene --frame 31 --follow 1 -o next.tga
    ln -s home/notes.txt view_00030.tga
    ln -s home/new.txt view_00031.tga
    start_viewer --paused --frame 30
    until_shows start.tga > /dev/null
    xdotool key --window "$wid" F12
    xdotool key --window "$wid" Right
    until_shows next.tga > /dev/null
    xdotool key --window "$wid" F12
    for _ in $(seq 50); do
      [ "$(wc -l < viewer.err)" -ge 2 ] && break
      sleep 0.1
    done
    printf 'polyview: view_%s.tga: output name chosen by the program is a symbolic link\n' 00030 00031 > want.err
    cmp -s viewer.err want.err || fail "planted links at F12 names gave: $(cat viewer.err)"
    [ "$(cat home/notes.txt)" = notes ] && [ "$(ls home)" = notes.txt ] || fail "F12 wrote through a link: $(ls home)"
    [ -L view_00030.tga ] && [ -L view_00031.tga ] || fail "a planted link was replaced"
    kill -0 "$viewer_pid" 2> /dev/null || fail "polyview ended: $(cat viewer.err)"
    ;;
  overlay)
    # The help box and the state line are drawn over the picture, never into
    # an F12 picture; F12 prints the name, C the polyscene command, which
    # also goes on the clipboard and draws what the window shows.
    need_command xclip xclip
    start_x
    with_overlay=1
    scene --frame 30 --follow 1 -o start.tga
    start_viewer --paused --frame 30
    until_shows start.tga > /dev/null
    title=$(xdotool getwindowname "$wid")
    [ "$title" = "polyview — race1 — 0:01.50 / 0:09.95 — paused" ] || fail "title: $title"
    cp shown.ppm start.ppm
    xdotool key --window "$wid" h
    until_changed start.ppm
    cp still.ppm help.ppm
    xdotool key --window "$wid" question
    until_shows start.tga > /dev/null
    xdotool key --window "$wid" Tab F12
    for _ in $(seq 50); do
      [ -s viewer.out ] && break
      sleep 0.1
    done
    [ "$(cat viewer.out)" = view_00030.tga ] || fail "F12 printed: $(cat viewer.out)"
    scene --frame 30 --follow 2 -o second.tga
    cmp -s view_00030.tga second.tga || fail "the F12 picture is not polyscene's"
    grab saying.ppm
    ! "$compare" saying.ppm second.tga > /dev/null 2>&1 || fail "no state line after F12"
    # About two seconds later the line is gone by itself.
    until_shows second.tga > /dev/null
    xdotool key --window "$wid" F5 w w e c
    for _ in $(seq 50); do
      [ "$(wc -l < viewer.out)" = 2 ] && break
      sleep 0.1
    done
    command=$(sed -n 2p viewer.out)
    [[ "$command" == "polyscene --frame 30 --camera "*" --size 640x480 race1 scenery1.lib scenery2.lib" ]] ||
      fail "C printed: $command"
    copied=
    for _ in $(seq 50); do
      copied=$(xclip -o -selection clipboard 2> /dev/null) && [ -n "$copied" ] && break
      sleep 0.1
    done
    [ "$copied" = "$command" ] || fail "the clipboard holds '$copied', not '$command'"
    eval "${command/polyscene/\"\$bin/polyscene\"} -o copied.tga" || fail "the copied command failed"
    until_shows copied.tga > /dev/null
    ;;
  no_surface)
    # SDL makes no window surface for an 8-bit screen, as it makes none when
    # memory runs out: the viewer ends with its one line, never stays black.
    start_x 8
    status=0
    timeout -k 5 30 "$bin/polyview" race1 "${libs[@]}" > out.txt 2> err.txt || status=$?
    [ "$status" = 1 ] || fail "status $status without a window surface: $(cat err.txt)"
    [ "$(wc -l < err.txt)" = 1 ] && grep -q '^polyview: cannot draw in the window: ' err.txt ||
      fail "without a window surface: $(cat err.txt)"
    [ ! -s out.txt ] || fail "output without a window surface"
    ;;
  playback)
    # The replay clock runs 20 frames a second from the key that starts it:
    # the frame it stops at is bounded by the times around the two presses,
    # taken from this script's own clock, whatever the load.
    start_x
    mkdir ref
    scene --frames 0:199 --follow 1 --size 320x240 -o ref/f.tga
    start_viewer --paused --frame 0 --size 320x240
    until_shows ref/f_00000.tga > /dev/null
    cp shown.ppm first.ppm
    play_sent=$EPOCHREALTIME
    xdotool key --window "$wid" space
    moving=
    for _ in $(seq 100); do
      grab playing.ppm
      if ! cmp -s playing.ppm first.ppm; then moving=$EPOCHREALTIME; break; fi
      sleep 0.02
    done
    [ -n "$moving" ] || fail "space did not start the replay"
    # Long enough that a wrong rate cannot hide in the slack of the bounds.
    seen=0
    for _ in $(seq 300); do
      grab playing.ppm
      seen=$("$compare" playing.ppm ref/f_*.tga 2> /dev/null) || seen=0
      [ "$seen" -lt 40 ] || break
      kill -0 "$viewer_pid" 2> /dev/null || fail "polyview ended: $(cat viewer.err)"
    done
    [ "$seen" -ge 40 ] || fail "the replay did not reach frame 40"
    pause_sent=$EPOCHREALTIME
    xdotool key --window "$wid" space
    until_still
    stilled=$EPOCHREALTIME
    shown=$("$compare" still.ppm ref/f_*.tga) || fail "the window shows no frame of the race: $shown"
    # Played at least from when the window moved to when pause was sent, at
    # most from when play was sent to when the window was still.
    read -r low high < <(awk -v a="$play_sent" -v m="$moving" -v p="$pause_sent" -v s="$stilled" \
      'BEGIN { printf "%d %d\n", int(20 * (p - m)), int(20 * (s - a)) }')
    [ "$shown" -ge "$seen" ] || fail "paused at frame $shown, before frame $seen that was shown playing"
    [ "$shown" -ge "$low" ] && [ "$shown" -le "$high" ] ||
      fail "paused at frame $shown; 20 frames a second from the presses give $low to $high"
    ;;
  resize)
    start_x
    scene --frame 30 --follow 1 -o start.tga
    scene --frame 30 --follow 1 --size 401x299 -o expected.tga
    start_viewer --paused --frame 30
    until_shows start.tga > /dev/null
    xdotool windowsize "$wid" 401 299  # rows padded in the page
    until_shows expected.tga > /dev/null
    # No window manager here: F11 itself makes the window the screen's size,
    # and the page is drawn at that size; F11 again gives the window back.
    scene --frame 30 --follow 1 --size 1280x1024 -o full.tga
    xdotool key --window "$wid" F11
    until_shows full.tga > /dev/null
    xdotool key --window "$wid" F11
    until_shows expected.tga > /dev/null
    ;;
  no_display)
    for display in "" ":$((RANDOM % 1000 + 5000))"; do
      status=0
      env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY="$display" \
        "$bin/polyview" race1 "${libs[@]}" > out.txt 2> err.txt || status=$?
      [ "$status" = 1 ] || fail "status $status without a display '$display'"
      [ "$(wc -l < err.txt)" = 1 ] && grep -q '^polyview: no display' err.txt ||
        fail "without a display '$display': $(cat err.txt)"
      [ ! -s out.txt ] || fail "output without a display"
    done
    # A Wayland socket that does not answer: SDL then falls back to its
    # invisible driver and reports success, which is no display either...
    touch wayland-0
    status=0
    env -u DISPLAY -u SDL_VIDEODRIVER XDG_RUNTIME_DIR="$work" WAYLAND_DISPLAY=wayland-0 \
      "$bin/polyview" race1 "${libs[@]}" > out.txt 2> err.txt || status=$?
    [ "$status" = 1 ] && [ "$(cat err.txt)" = "polyview: no display: no X server found (is DISPLAY set?)" ] ||
      fail "SDL's fallback driver taken for a display: status $status, $(cat err.txt)"
    [ ! -s out.txt ] || fail "output with a Wayland socket that does not answer"
    # ...unless the user asked for it. SDL's offscreen driver then saves each
    # picture presented: the viewer draws its first one, and stays.
    scene --frame 0 --follow 1 -o expected.tga
    env -u DISPLAY SDL_VIDEODRIVER=x11,offscreen SDL_VIDEO_OFFSCREEN_SAVE_FRAMES=1 \
      "$bin/polyview" --paused --frame 0 --follow 1 race1 "${libs[@]}" > out.txt 2> err.txt &
    viewer_pid=$!
    drawn=
    for _ in $(seq 200); do
      kill -0 "$viewer_pid" 2> /dev/null || fail "the offscreen driver chosen by the user was refused: $(cat err.txt)"
      for bmp in SDL_window*.bmp; do
        [ -s "$bmp" ] && convert "$bmp" -depth 8 ppm:saved.ppm 2> /dev/null &&
          "$compare" saved.ppm expected.tga > /dev/null 2>&1 && drawn=1
      done
      [ -z "$drawn" ] || break
      sleep 0.05
    done
    [ -n "$drawn" ] || fail "polyview under the offscreen driver presented no picture of frame 0: $(cat err.txt)"
    kill -0 "$viewer_pid" 2> /dev/null || fail "polyview ended after its first picture: $(cat err.txt)"
    [ ! -s err.txt ] || fail "unexpected message under the offscreen driver: $(cat err.txt)"
    ;;
  refusals)
    # What polyscene refuses, polyview refuses the same way, before it looks
    # for a display (there is none here, which would say so instead).
    mkdir short && cp -r race1 short/ && cp STSLNA.3SH short/
    polyview_refuses() {
      status=0
      env -u DISPLAY -u WAYLAND_DISPLAY "$bin/polyview" "$@" > out.txt 2> err.txt || status=$?
      [ "$status" = 1 ] && [ "$(wc -l < err.txt)" = 1 ] && [ ! -s out.txt ] ||
        fail "polyview $* gave status $status: $(cat err.txt)"
    }
    same_refusal() {
      polyview_refuses "$@"
      status=0
      "$bin/polyscene" "$@" > scene_out.txt 2> scene_err.txt || status=$?
      [ "$status" = 1 ] || fail "polyscene $* gave status $status"
      [ "$(sed 's/^polyview:/polyscene:/' err.txt)" = "$(cat scene_err.txt)" ] ||
        fail "polyview $*: '$(cat err.txt)', polyscene: '$(cat scene_err.txt)'"
    }
    same_refusal
    same_refusal race1
    same_refusal --frame -1 race1 "${libs[@]}"
    same_refusal --size 0x10 race1 "${libs[@]}"
    same_refusal --camera 1,2,3 race1 "${libs[@]}"
    same_refusal --follow 3 race1 "${libs[@]}"
    same_refusal --camera 1,2,3,4,5 --follow 1 race1 "${libs[@]}"
    same_refusal no_such_race "${libs[@]}"
    same_refusal race1 scenery1.lib missing.lib
    (cd short && same_refusal race1 ../scenery1.lib ../scenery2.lib)
    for speed in 0.2 9 8.5 2x 1e0 .5 '' -1; do
      polyview_refuses --speed "$speed" race1 "${libs[@]}"
      grep -q '^polyview: bad speed' err.txt || fail "--speed '$speed': $(cat err.txt)"
    done
    polyview_refuses --frames 0:3 race1 "${libs[@]}"
    # F12 numbers its pictures: a stream is refused before any window.
    for name in - /dev/null; do
      polyview_refuses -o "$name" race1 "${libs[@]}"
      [ "$(cat err.txt)" = "polyview: numbered pictures need a file name, not a stream: $name (try --help)" ] ||
        fail "-o $name: $(cat err.txt)"
    done
    ;;
  *)
    fail "no such case"
    ;;
esac
