#include "driver/polyview.h"

#include <cmath>
#include <cstdlib>

#include "geometry/camera.h"
#include "geometry/sincos.h"
#include "platform/mouse.h"
#include "raster/display.h"
#include "raster/surface.h"
#include "scene/scene_store.h"
#include "track/race.h"
#include "view/replay_panel.h"

namespace {

constexpr const char* kPolyviewUsage =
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
    "                           gives view_00012.tga for frame 12; not a stream)\n"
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

constexpr const char* kOwnOptions[] = {"--speed"};
constexpr const char* kOwnFlags[] = {"--paused"};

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

constexpr int32_t kTenSeconds = 10 * kReplayFramesPerSecond;
constexpr double kFreeStep = 0.25;  // units per key press
constexpr double kTurnPerPixel = 0.005;  // radians
constexpr double kSteepestPitch = 1.55;

void move_free(Viewer* v, double forward, double right, double up) {
  SceneCamera& c = *v->view.free_camera;
  double s;
  double co;
  cr_sincos(c.yaw, &s, &co);
  c.x += forward * -s + right * co;
  c.y += forward * co + right * s;
  c.z += up;
}

void follow(Viewer* v, int8_t view) {
  v->view.free_camera.reset();
  v->view.follow = followed_player;
  v->view.view = view;
  set_panel_view(v->view);
}

void choose_player(Viewer* v, int16_t player) {
  followed_player = player;
  if (!v->view.free_camera) v->view.follow = player;
}

}  // namespace

const RaceCommand kPolyviewCommand{"polyview", kPolyviewUsage, FrameRange::from_zero, true, kOwnOptions, kOwnFlags,
                                   true};

std::optional<ViewRequest> parse_view_request(const std::vector<std::string>& args, std::string* error, bool* help) {
  ViewRequest view{};
  view.speed = 1.0;
  view.race.output = "view.tga";
  const ParseOutcome outcome = parse_race_arguments(kPolyviewCommand, args, &view.race, error);
  *help = outcome == ParseOutcome::help;
  if (outcome != ParseOutcome::run) return std::nullopt;
  for (const OwnOption& own : view.race.own) {
    if (own.name == "--paused") {
      view.paused = true;
    } else if (!parse_speed(own.value, &view.speed)) {
      *error = "bad speed (want 0.25 to 8, such as 2 or 0.5): " + own.value;
      return std::nullopt;
    }
  }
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

bool viewer_draw(Viewer* v, double now) {
  const int32_t frame = clock_frame(&v->clock, now, replay_last_frame);
  if (!v->redraw && frame == v->shown_frame) return false;
  v->shown_frame = draw_view(frame, v->view);
  if (v->shown_frame != frame) clock_seek(&v->clock, v->shown_frame, now, replay_last_frame);
  v->redraw = false;
  return true;
}

bool viewer_key(Viewer* v, Key key, bool shift, int8_t digit, double now) {
  const int32_t last = replay_last_frame;
  ReplayClock& clock = v->clock;
  const int32_t frame = clock_frame(&clock, now, last);
  const bool free = v->view.free_camera.has_value();
  switch (key) {
    case Key::kSpace: clock_toggle(&clock, now, last); break;
    case Key::kLeft: clock_seek(&clock, frame - 1, now, last); break;
    case Key::kRight: clock_seek(&clock, frame + 1, now, last); break;
    case Key::kPageUp: clock_seek(&clock, frame + kTenSeconds, now, last); break;
    case Key::kPageDown: clock_seek(&clock, frame - kTenSeconds, now, last); break;
    case Key::kHome: clock_seek(&clock, 0, now, last); break;
    case Key::kEnd: clock_seek(&clock, last, now, last); break;
    case Key::kPlus: clock_scale_speed(&clock, 2.0, now, last); break;
    case Key::kMinus: clock_scale_speed(&clock, 0.5, now, last); break;
    case Key::kF1: follow(v, 1); break;
    case Key::kF3: follow(v, 3); break;
    case Key::kTab:
      if (player_count > 0) {
        const int step = shift ? player_count - 1 : 1;
        choose_player(v, static_cast<int16_t>((followed_player - 1 + step) % player_count + 1));
      }
      break;
    case Key::kDigit:
      if (digit <= player_count) choose_player(v, digit);
      break;
    case Key::kF5:
      // From the camera just shown, so the picture does not jump.
      v->view.free_camera = SceneCamera{camera.x, camera.y, camera.z, camera.yaw, camera.pitch};
      v->view.follow = 0;
      view_mode = 5;
      break;
    case Key::kW: if (free) move_free(v, kFreeStep, 0, 0); break;
    case Key::kS: if (free) move_free(v, -kFreeStep, 0, 0); break;
    case Key::kA: if (free) move_free(v, 0, -kFreeStep, 0); break;
    case Key::kD: if (free) move_free(v, 0, kFreeStep, 0); break;
    case Key::kQ: if (free) move_free(v, 0, 0, -kFreeStep); break;
    case Key::kE: if (free) move_free(v, 0, 0, kFreeStep); break;
    case Key::kF11:
    case Key::kF12:
    case Key::kEscape:
    case Key::kOther:
      return false;
  }
  v->redraw = true;
  return true;
}

void viewer_turn(Viewer* v, int32_t dx, int32_t dy) {
  if (!v->view.free_camera || (dx == 0 && dy == 0)) return;
  SceneCamera& c = *v->view.free_camera;
  c.yaw -= dx * kTurnPerPixel;
  c.pitch -= dy * kTurnPerPixel;
  if (c.pitch > kSteepestPitch) c.pitch = kSteepestPitch;
  if (c.pitch < -kSteepestPitch) c.pitch = -kSteepestPitch;
  v->redraw = true;
}

void viewer_pointer(Viewer* v, const MouseState& mouse) {
  int32_t frame = 0;
  if (v->view.panel && panel_seek_frame(mouse, &frame) && frame != v->shown_frame) v->redraw = true;
}
