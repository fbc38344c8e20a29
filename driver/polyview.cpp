#include "driver/polyview.h"

#include <cmath>
#include <cstdlib>

#include "geometry/camera.h"
#include "geometry/frame.h"
#include "track/race.h"
#include "view/replay_panel.h"

const char* const kPolyviewUsage =
    "Usage: polyview [options] <race_directory> <library_archive>...\n"
    "\n"
    "Shows a race replay in a window, drawn as polyscene draws it, and plays it\n"
    "at its own speed (20 replay frames a second). Libraries are loaded in the\n"
    "order given. \"stxlat.cfg\", \"defmat.txt\" and the car shape files are read\n"
    "from the current directory.\n"
    "\n"
    "Options:\n"
    "  --frame N                replay frame to start at (default 0)\n"
    "  --size WxH               window size in pixels (default 640x480)\n"
    "  --follow P               follow player P (default 1)\n"
    "  --view 1|3               following view: 1 close behind (default), 3 high behind\n"
    "  --camera X,Y,Z,YAW,PITCH start in the free view from this camera\n"
    "  --no-panel               leave the replay panel out\n"
    "  --paused                 start paused\n"
    "  --speed S                replay speed, 0.25 to 8 (default 1)\n"
    "  -o, --output NAME        base name of F12 pictures (default view.tga, which\n"
    "                           gives view_00012.tga for frame 12)\n"
    "  -h, --help               show this text\n"
    "\n"
    "Keys:\n"
    "  Space                    play or pause (at the end: play from the start)\n"
    "  Left, Right              one frame back or forward\n"
    "  Page Down, Page Up       10 seconds back or forward\n"
    "  Home, End                first or last frame\n"
    "  +, -                     double or halve the speed\n"
    "  F1, F3                   follow close behind, or high behind\n"
    "  Tab, Shift+Tab, 1-9      next, previous, or a player by number\n"
    "  F5                       free view: W/S forward/back, A/D left/right,\n"
    "                           Q/E down/up, right mouse button drag to turn\n"
    "  F11                      fullscreen\n"
    "  F12                      write the picture shown as a TGA file\n"
    "  Escape                   quit\n"
    "A left click or drag on the panel's seek bar moves the replay there.\n";

namespace {

// Decimal digits with an optional fraction: "2", "0.5".
bool parse_speed(const std::string& text, double* speed) {
  size_t i = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  if (i == 0) return false;
  if (i < text.size() && text[i] == '.') {
    const size_t fraction = ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    if (i == fraction) return false;
  }
  if (i != text.size()) return false;
  *speed = std::strtod(text.c_str(), nullptr);
  return *speed >= kSlowestSpeed && *speed <= kFastestSpeed;
}

int32_t clamp_frame(int64_t frame, int32_t last) {
  if (frame < 0 || last < 0) return 0;
  return frame > last ? last : static_cast<int32_t>(frame);
}

}  // namespace

std::optional<ViewRequest> parse_view_request(const std::vector<std::string>& args, std::string* error, bool* help) {
  ViewRequest view{};
  view.speed = 1.0;
  view.shot_base = "view.tga";
  // The options polyscene lacks are taken out here; the rest are polyscene's
  // own, parsed by its parser so that both refuse the same way.
  std::vector<std::string> scene_args;
  bool camera_given = false;
  bool follow_given = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool has_value = i + 1 < args.size();
    if (a == "-h" || a == "--help") {
      *help = true;
      return std::nullopt;
    } else if (a == "--paused") {
      view.paused = true;
    } else if (a == "--speed") {
      if (!has_value) {
        *error = "option --speed needs a value";
        return std::nullopt;
      }
      if (!parse_speed(args[++i], &view.speed)) {
        *error = "bad speed (want 0.25 to 8, such as 2 or 0.5): " + args[i];
        return std::nullopt;
      }
    } else if (a == "--frames") {
      *error = "unknown option: " + a;
      return std::nullopt;
    } else {
      camera_given = camera_given || a == "--camera";
      follow_given = follow_given || a == "--follow";
      if ((a == "-o" || a == "--output") && has_value) view.shot_base = args[i + 1];
      scene_args.push_back(a);
      // An option's value is passed on as it is, even one that starts with "-".
      if (has_value && (a == "-o" || a == "--output" || a == "--frame" || a == "--size" || a == "--camera" ||
                        a == "--follow" || a == "--view"))
        scene_args.push_back(args[++i]);
    }
  }
  // A race is watched from its cars unless a camera is given.
  if (!camera_given && !follow_given) {
    scene_args.push_back("--follow");
    scene_args.push_back("1");
  }
  std::optional<SceneRequest> scene = parse_scene_request(scene_args, error, help);
  if (!scene) return std::nullopt;
  view.scene = *scene;
  return view;
}

int32_t clock_frame(ReplayClock* clock, double now, int32_t last) {
  if (clock->paused) return clamp_frame(clock->anchor_frame, last);
  const double advanced = std::floor((now - clock->anchor_seconds) * kReplayFramesPerSecond * clock->speed);
  const double frame = clock->anchor_frame + (advanced > 0 ? advanced : 0);
  if (frame >= last) {
    clock->paused = true;
    clock->anchor_frame = clamp_frame(last, last);
    clock->anchor_seconds = now;
    return clock->anchor_frame;
  }
  return static_cast<int32_t>(frame);
}

void clock_seek(ReplayClock* clock, int32_t frame, double now, int32_t last) {
  clock->anchor_frame = clamp_frame(frame, last);
  clock->anchor_seconds = now;
}

void clock_toggle(ReplayClock* clock, double now, int32_t last) {
  const int32_t frame = clock_frame(clock, now, last);
  if (clock->paused) {
    clock_seek(clock, frame >= last ? 0 : frame, now, last);
    clock->paused = false;
  } else {
    clock_seek(clock, frame, now, last);
    clock->paused = true;
  }
}

void clock_scale_speed(ReplayClock* clock, double factor, double now, int32_t last) {
  clock_seek(clock, clock_frame(clock, now, last), now, last);
  const double speed = clock->speed * factor;
  clock->speed = speed < kSlowestSpeed ? kSlowestSpeed : speed > kFastestSpeed ? kFastestSpeed : speed;
}

double clock_next_frame_in(const ReplayClock& clock, double now) {
  if (clock.paused) return -1.0;
  const double rate = kReplayFramesPerSecond * clock.speed;
  const double elapsed = now - clock.anchor_seconds;
  const double next = std::floor(elapsed * rate) + 1.0;
  return next / rate - elapsed;
}

namespace {

SceneCamera place_view(const std::optional<SceneCamera>& free_camera) {
  const SceneCamera c = free_camera ? *free_camera : scene_camera(std::nullopt, followed_player, view_mode);
  camera = Camera{c.x, c.y, c.z, c.yaw, c.pitch, 0.0};
  return c;
}

}  // namespace

int32_t draw_view(int32_t frame, const std::optional<SceneCamera>& free_camera, bool panel, SceneCamera* shown) {
  replay_frame = frame;
  place_cars_at_frame();
  *shown = place_view(free_camera);
  render_frame();
  if (!panel) return frame;
  draw_replay_panel();
  if (replay_frame != frame) {
    place_cars_at_frame();
    *shown = place_view(free_camera);
    render_frame();
    draw_replay_panel();
  }
  return replay_frame;
}
