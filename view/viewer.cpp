#include "view/viewer.h"

#include <cmath>

#include "base/sincos.h"
#include "geometry/camera.h"
#include "track/race.h"
#include "view/replay_panel.h"

namespace {

int32_t clamp_frame(int64_t frame, int32_t last) {
  if (frame < 0 || last < 0) return 0;
  return frame > last ? last : static_cast<int32_t>(frame);
}

constexpr int32_t kTenSeconds = 10 * kReplayFramesPerSecond;
constexpr double kFreeStep = 0.25;  // units per key press
constexpr double kTurnPerPixel = 0.005;  // radians
constexpr double kSteepestPitch = 1.55;

void move_free(Viewer* v, double forward, double right, double up) {
  SceneCamera& c = *v->look.free_camera;
  double s;
  double co;
  cr_sincos(c.yaw, &s, &co);
  c.x += forward * -s + right * co;
  c.y += forward * co + right * s;
  c.z += up;
}

void follow(Viewer* v, int8_t view) {
  v->look.free_camera.reset();
  v->look.follow = followed_player;
  v->look.view = view;
  set_panel_view(v->look);
}

void choose_player(Viewer* v, int16_t player) {
  followed_player = player;
  if (!v->look.free_camera) v->look.follow = player;
}

}  // namespace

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
  v->shown_frame = draw_view(frame, v->look);
  if (v->shown_frame != frame) clock_seek(&v->clock, v->shown_frame, now, replay_last_frame);
  v->redraw = false;
  return true;
}

bool viewer_key(Viewer* v, Key key, bool shift, int8_t digit, double now) {
  const int32_t last = replay_last_frame;
  ReplayClock& clock = v->clock;
  const int32_t frame = clock_frame(&clock, now, last);
  const bool free = v->look.free_camera.has_value();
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
      v->look.free_camera = SceneCamera{camera.x, camera.y, camera.z, camera.yaw, camera.pitch};
      v->look.follow = 0;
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
  if (!v->look.free_camera || (dx == 0 && dy == 0)) return;
  SceneCamera& c = *v->look.free_camera;
  c.yaw -= dx * kTurnPerPixel;
  c.pitch -= dy * kTurnPerPixel;
  if (c.pitch > kSteepestPitch) c.pitch = kSteepestPitch;
  if (c.pitch < -kSteepestPitch) c.pitch = -kSteepestPitch;
  v->redraw = true;
}

void viewer_pointer(Viewer* v, const MouseState& mouse) {
  int32_t frame = 0;
  if (v->look.panel && panel_seek_frame(mouse, &frame) && frame != v->shown_frame) v->redraw = true;
}
