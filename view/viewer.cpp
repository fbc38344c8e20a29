/*
 * Keys, drags and pointer events change a Viewer, and viewer_draw makes a picture only when the
 * frame due, the redraw flag or an expired state line calls for one. Time comes in as the `now` of
 * each call; the values must come from one clock, because the replay anchor and the state line's
 * end are stored in its seconds. The frame is computed from the anchor and not counted up, so a
 * change of speed or pause first moves the anchor to the current frame. The chosen player lives in
 * the panel's global followed_player, which outlasts a spell in the free view.
 */
#include "view/viewer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "base/sincos.h"
#include "geometry/camera.h"
#include "raster/line_walk.h"
#include "raster/pixel_draw.h"
#include "scene/scene_store.h"
#include "track/race.h"
#include "view/replay_panel.h"

namespace {

// With last = 599, -1 becomes 0 and 1000 becomes 599; a negative last gives 0.
int32_t clamp_frame(int64_t frame, int32_t last) {
  if (frame < 0 || last < 0) return 0;
  return frame > last ? last : static_cast<int32_t>(frame);
}

constexpr int32_t kTenSeconds = 10 * kReplayFramesPerSecond;
constexpr double kFreeStep = 0.25;  // units per key press
constexpr double kTurnPerPixel = 0.005;  // radians
// Just short of a quarter turn (about 1.571), so the camera never looks straight up or down.
constexpr double kSteepestPitch = 1.55;

// Needs a free camera to be set. At yaw 0 forward is +y and right is +x; pitch plays no part, so W
// keeps its height even when the camera looks down.
void move_free(Viewer* v, double forward, double right, double up) {
  SceneCamera& c = *v->look.free_camera;
  double s;
  double co;
  cr_sincos(c.yaw, &s, &co);
  c.x += forward * -s + right * co;
  c.y += forward * co + right * s;
  c.z += up;
}

// Takes up the player last chosen, even one chosen during the free view.
void follow(Viewer* v, int8_t view) {
  v->look.free_camera.reset();
  v->look.follow = followed_player;
  v->look.view = view;
  set_panel_view(v->look);
}

// The player the Tab and digit keys chose, followed or not.
std::string player_text() {
  std::string text = "player " + std::to_string(followed_player);
  if (followed_player >= 1 && followed_player <= kMaxPlayers && !players[followed_player].name.empty())
    text += ": " + std::string(players[followed_player].name);
  return text;
}

// In the free view only followed_player changes, and the choice waits there until follow() uses
// it.
void choose_player(Viewer* v, int16_t player) {
  followed_player = player;
  if (!v->look.free_camera) v->look.follow = player;
}

// The overlay's layout: a box of lines in the 8x8 font below the panel, or
// at the top without it, and the state line below the box's place.
constexpr int kOverlayLeft = 8;
constexpr int kOverlayGap = 8;
constexpr int kLineHeight = 10;
constexpr int kBoxPadding = 4;
constexpr int kGlyphWidth = 8;
constexpr uint32_t kOverlayBox = 0xFF202020u;
constexpr uint32_t kOverlayText = 0xFFFFFFFFu;

int overlay_top(const Viewer& v) { return v.look.panel ? kReplayPanelBottom + kOverlayGap : kOverlayGap; }
int help_box_height() { return kViewerHelpLines * kLineHeight + 2 * kBoxPadding; }

void draw_box_of_lines(const char* const* lines, int count, int top) {
  size_t widest = 0;
  for (int i = 0; i < count; ++i) widest = std::max(widest, std::string_view(lines[i]).size());
  const int right = std::min<int>(render_width - 1, kOverlayLeft + static_cast<int>(widest) * kGlyphWidth + 2 * kBoxPadding);
  // The last line needs only its 8 pixel glyphs, not the full line height: one line gives 10 + 8 -
  // 10 + 8 = 16 pixels, which is padding, glyph and padding.
  const int bottom = top + count * kLineHeight + 2 * kBoxPadding - kLineHeight + kGlyphWidth;
  draw_line(nullptr, kOverlayLeft, static_cast<float>(top), static_cast<float>(right), static_cast<float>(bottom),
            kOverlayBox, kFilledBox, kSolid, kAbsolute);
  for (int i = 0; i < count; ++i)
    draw_text(nullptr, kOverlayLeft + kBoxPadding, static_cast<float>(top + kBoxPadding + i * kLineHeight), lines[i],
              kOverlayText);
}

bool state_line_up(const Viewer& v, double now) { return !v.overlay.state.empty() && now < v.overlay.state_until; }

void draw_overlay(Viewer* v, double now) {
  if (v->overlay.off) return;
  const int top = overlay_top(*v);
  if (v->overlay.help) draw_box_of_lines(kViewerHelp, kViewerHelpLines, top);
  if (!state_line_up(*v, now)) {
    // An expired text left here would count as ended again in viewer_draw and force a picture on
    // every call.
    v->overlay.state.clear();
    return;
  }
  const char* line = v->overlay.state.c_str();
  // The help box's height is added even when the help is hidden, so the line stays put when the
  // help is toggled.
  draw_box_of_lines(&line, 1, top + help_box_height() + kOverlayGap);
}

}  // namespace

const char* const kViewerHelp[] = {
    "Space        play or pause",
    "Left Right   one frame back, forward",
    "PgDn PgUp    10 seconds back, forward",
    "Home End     first or last frame",
    "+ -          double or halve the speed",
    "F1 F3        follow close or high behind",
    "Tab 1-9      next player, or by number",
    "F5           free view: WASD QE, right drag",
    "F11          fullscreen",
    "F12          save the picture",
    "C            copy the polyscene command",
    "H ?          this help",
    "Escape       quit",
};
// The header declares the array without a size, so other files need this count.
const int kViewerHelpLines = static_cast<int>(std::size(kViewerHelp));

std::string speed_text(double speed) {
  char text[32];
  std::snprintf(text, sizeof text, "%gx", speed);
  return text;
}

std::string viewer_state_text(const Viewer& v) {
  if (v.clock.paused) return "paused";
  return v.clock.speed == 1.0 ? "playing" : "playing " + speed_text(v.clock.speed);
}

void viewer_say(Viewer* v, std::string text, double now) {
  if (v->overlay.off) return;
  v->overlay.state = std::move(text);
  v->overlay.state_until = now + kStateLineSeconds;
  v->redraw = true;
}

double viewer_next_change_in(const Viewer& v, double now) {
  const double frame = clock_next_frame_in(v.clock, now);
  if (v.overlay.state.empty()) return frame;
  // A line already past its end gives 0, which means draw now. The negative "paused" value is kept
  // out of the min below, where it would always win.
  const double line = std::max(0.0, v.overlay.state_until - now);
  return frame < 0 ? line : std::min(frame, line);
}

int32_t clock_frame(ReplayClock* clock, double now, int32_t last) {
  if (clock->paused) return clamp_frame(clock->anchor_frame, last);
  // From anchor frame 100, 1.26 seconds at speed 2 give floor(50.4) = 50, so frame 150. A `now`
  // before the anchor counts as no advance.
  const double advanced = std::floor((now - clock->anchor_seconds) * kReplayFramesPerSecond * clock->speed);
  const double frame = clock->anchor_frame + (advanced > 0 ? advanced : 0);
  // Compared as a double, before the cast, so a long time since the anchor cannot overflow the
  // frame number.
  if (frame >= last) {
    clock->paused = true;
    clock->anchor_frame = clamp_frame(last, last);
    clock->anchor_seconds = now;
    return clock->anchor_frame;
  }
  return static_cast<int32_t>(frame);
}

// Leaves speed and pause as they are; the part of a frame already elapsed is dropped.
void clock_seek(ReplayClock* clock, int32_t frame, double now, int32_t last) {
  clock->anchor_frame = clamp_frame(frame, last);
  clock->anchor_seconds = now;
}

void clock_toggle(ReplayClock* clock, double now, int32_t last) {
  // This call may itself pause a clock that has just run out; the branch below then finds it
  // paused at the last frame and starts again from 0.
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
  // Without the new anchor the time already played would be counted again at the new speed: 10
  // seconds at 1x are frame 200, and would jump to 400 at 2x.
  clock_seek(clock, clock_frame(clock, now, last), now, last);
  const double speed = clock->speed * factor;
  clock->speed = speed < kSlowestSpeed ? kSlowestSpeed : speed > kFastestSpeed ? kFastestSpeed : speed;
}

double clock_next_frame_in(const ReplayClock& clock, double now) {
  if (clock.paused) return -1.0;
  const double rate = kReplayFramesPerSecond * clock.speed;
  const double elapsed = now - clock.anchor_seconds;
  // At speed 1 with 0.12 seconds elapsed, 2.4 frames have passed; frame 3 is due at 0.15, so in
  // 0.03 seconds.
  const double next = std::floor(elapsed * rate) + 1.0;
  return next / rate - elapsed;
}

bool viewer_draw(Viewer* v, double now) {
  const int32_t frame = clock_frame(&v->clock, now, replay_last_frame);
  const bool line_ended = !v->overlay.state.empty() && !state_line_up(*v, now);
  if (!v->redraw && !line_ended && frame == v->shown_frame) return false;
  v->shown_frame = draw_view(frame, v->look);
  // The panel's seek changed only the frame drawn; without this the next call would go back to the
  // clock's old frame.
  if (v->shown_frame != frame) clock_seek(&v->clock, v->shown_frame, now, replay_last_frame);
  draw_overlay(v, now);
  v->redraw = false;
  return true;
}

void viewer_draw_plain(Viewer* v) {
  draw_view(v->shown_frame, v->look);
  v->redraw = true;
}

bool viewer_key(Viewer* v, Key key, bool shift, int8_t digit, double now) {
  const int32_t last = replay_last_frame;
  ReplayClock& clock = v->clock;
  // Steps count from the frame due now, which may be later than the one last drawn.
  const int32_t frame = clock_frame(&clock, now, last);
  const bool free = v->look.free_camera.has_value();
  switch (key) {
    case Key::kSpace:
      clock_toggle(&clock, now, last);
      viewer_say(v, viewer_state_text(*v), now);
      break;
    case Key::kLeft: clock_seek(&clock, frame - 1, now, last); break;
    case Key::kRight: clock_seek(&clock, frame + 1, now, last); break;
    case Key::kPageUp: clock_seek(&clock, frame + kTenSeconds, now, last); break;
    case Key::kPageDown: clock_seek(&clock, frame - kTenSeconds, now, last); break;
    case Key::kHome: clock_seek(&clock, 0, now, last); break;
    case Key::kEnd: clock_seek(&clock, last, now, last); break;
    case Key::kPlus:
    case Key::kMinus:
      clock_scale_speed(&clock, key == Key::kPlus ? 2.0 : 0.5, now, last);
      viewer_say(v, "speed " + speed_text(clock.speed), now);
      break;
    case Key::kF1:
    case Key::kF3:
      follow(v, key == Key::kF1 ? 1 : 3);
      viewer_say(v, view_caption(), now);
      break;
    case Key::kTab:
      if (player_count > 0) {
        // Going back is done by adding player_count - 1, which keeps the remainder from going
        // negative: of 3 players, 1 goes to (0 + 2) % 3 + 1 = 3.
        const int step = shift ? player_count - 1 : 1;
        choose_player(v, static_cast<int16_t>((followed_player - 1 + step) % player_count + 1));
        viewer_say(v, player_text(), now);
      }
      break;
    case Key::kDigit:
      if (digit <= player_count) {
        choose_player(v, digit);
        viewer_say(v, player_text(), now);
      }
      break;
    case Key::kF5:
      // From the camera just shown, so the picture does not jump.
      v->look.free_camera = SceneCamera{camera.x, camera.y, camera.z, camera.yaw, camera.pitch};
      v->look.follow = 0;
      // Set directly, since set_panel_view without a followed player would put followed_player
      // back to 1 and lose the choice. The caption below reads it.
      view_mode = 5;
      viewer_say(v, view_caption(), now);
      break;
    case Key::kW: if (free) move_free(v, kFreeStep, 0, 0); break;
    case Key::kS: if (free) move_free(v, -kFreeStep, 0, 0); break;
    case Key::kA: if (free) move_free(v, 0, -kFreeStep, 0); break;
    case Key::kD: if (free) move_free(v, 0, kFreeStep, 0); break;
    case Key::kQ: if (free) move_free(v, 0, 0, -kFreeStep); break;
    case Key::kE: if (free) move_free(v, 0, 0, kFreeStep); break;
    case Key::kHelp:
      v->overlay.help = !v->overlay.help && !v->overlay.off;
      break;
    case Key::kF11:
    case Key::kC:
    case Key::kF12:
    case Key::kEscape:
    case Key::kOther:
      // Returns before the redraw flag is set; acting on these keys is left to the caller.
      return false;
  }
  v->redraw = true;
  return true;
}

void viewer_turn(Viewer* v, int32_t dx, int32_t dy) {
  if (!v->look.free_camera || (dx == 0 && dy == 0)) return;
  SceneCamera& c = *v->look.free_camera;
  // Dragging 100 pixels to the right lowers yaw by 0.5 radians, which turns the camera to its
  // right.
  c.yaw -= dx * kTurnPerPixel;
  c.pitch -= dy * kTurnPerPixel;
  if (c.pitch > kSteepestPitch) c.pitch = kSteepestPitch;
  if (c.pitch < -kSteepestPitch) c.pitch = -kSteepestPitch;
  v->redraw = true;
}

void viewer_pointer(Viewer* v, const MouseState& mouse) {
  int32_t frame = 0;
  // Only asks for a picture; the seek itself happens when the panel is drawn and reads the mouse.
  if (v->look.panel && panel_seek_frame(mouse, &frame) && frame != v->shown_frame) v->redraw = true;
}
