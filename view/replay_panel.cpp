/*
 * Draws the replay's control panel and turns a left click on its bar into a frame. One scale, from
 * bar_scale, both places the knob and reads a click, so the two agree. draw_replay_panel lets the
 * mouse change the global replay_frame first and then draws the knob and the time from it; a
 * caller notices a seek by comparing replay_frame before and after. The caption is built from
 * view_mode and followed_player.
 */
#include "view/replay_panel.h"

#include <cmath>
#include <string_view>

#include "platform/mouse.h"
#include "raster/surface.h"
#include "scene/scene_store.h"
#include "track/race.h"

int8_t view_mode = 0;
int16_t followed_player = 1;

void reset_replay_panel() {
  view_mode = 0;
  followed_player = 1;
  set_mouse_state(kNoMouse);
}

namespace {

constexpr uint32_t kPanelColour = 0xFF646464u;
constexpr uint32_t kDarkFrame = 0x00000000u;
constexpr uint32_t kLightFrame = 0xFFC8C8C8u;
constexpr uint32_t kBarColour = 0x00000000u;
constexpr uint32_t kKnobColour = 0xFFC8C800u;
constexpr uint32_t kTextColour = 0xFF000000u;
// The layout, in pixels from the page's top left; a right edge as the
// distance from the page's right side.
constexpr int kPanelInset = 8;  // the panel box from here to w - 8
constexpr int kFrameInset = 12;  // the dark frame; the light one lies 1 further in x and y
constexpr int kFrameBottom = 123;
constexpr int kBarStart = 24;  // the bar runs from here to w - kBarStart
constexpr int kBarRow = 24;
constexpr int kTickTop = 20;  // the end ticks, which are also the click band
constexpr int kTickHeight = 8;
constexpr float kKnobRadius = 3;
constexpr int kTimeRow = 32;
constexpr int kEndTimeFromRight = 80;
constexpr int kCaptionRow = 48;

std::string two_digits(int32_t v) {
  std::string text = std::to_string(v);
  return text.size() == 1 ? "0" + text : text;
}

float as_float(int v) { return static_cast<float>(v); }

}  // namespace

// Frame 1234 is 1 minute (1200 frames), then 34 / 20 = 1 second, and the 14 frames left are 14 x 5
// = 70 hundredths: "1:01.70".
std::string replay_time_text(int32_t f) {
  constexpr int32_t kFramesPerMinute = 60 * kReplayFramesPerSecond;
  constexpr int32_t kHundredthsPerFrame = 100 / kReplayFramesPerSecond;
  static_assert(kHundredthsPerFrame * kReplayFramesPerSecond == 100);
  return std::to_string(f / kFramesPerMinute) + ":" + two_digits((f % kFramesPerMinute) / kReplayFramesPerSecond) +
         "." + two_digits((f % kReplayFramesPerSecond) * kHundredthsPerFrame);
}

std::string view_caption() {
  std::string_view name;
  // A number outside 1 to kMaxPlayers leaves the name empty instead of indexing players.
  if (followed_player >= 1 && followed_player <= kMaxPlayers) name = players[followed_player].name;
  switch (view_mode) {
    case 0:
    case 5:
      return "Free View";
    case 1:
      return "F1 view. Following " + std::string(name);
    case 3:
      return "F3 view. Following " + std::string(name);
    default:
      return "";
  }
}

namespace {

// Pixels of the bar per frame; 0 without frames, when the knob stays on the
// start tick and clicks do not seek.
double bar_scale() {
  // A page 640 wide has a bar of 592 pixels; with 1184 as the last frame that is 0.5 pixels per
  // frame.
  const int bar_length = render_width - 2 * kBarStart;
  return replay_last_frame > 0 ? static_cast<double>(bar_length) / replay_last_frame : 0.0;
}

}  // namespace

bool panel_seek_frame(const MouseState& mouse, int32_t* frame) {
  const double scale = bar_scale();
  // The scale test also guards the division below. The buttons are compared for equality, so a
  // second button held down stops the seek.
  if (!(scale > 0.0 && mouse.buttons == kLeftButton && mouse.y >= kTickTop && mouse.y <= kTickTop + kTickHeight &&
        mouse.x >= kBarStart && mouse.x <= render_width - kBarStart))
    return false;
  // At 0.5 pixels per frame, x = 124 is 100 pixels along the bar, so frame 200. The cap keeps
  // rounding from passing the last frame.
  const double at = std::nearbyint(static_cast<double>(mouse.x - kBarStart) / scale);
  *frame = at > replay_last_frame ? replay_last_frame : static_cast<int32_t>(at);
  return true;
}

void draw_replay_panel() {
  const int w = render_width;
  const int bar_length = w - 2 * kBarStart;
  const double scale = bar_scale();
  // The result can be ignored because replay_frame is written only when there is a seek. This
  // comes before the drawing so that the knob and the time show the new frame.
  panel_seek_frame(read_mouse(), &replay_frame);

  draw_line(nullptr, kPanelInset, kPanelInset, as_float(w - kPanelInset), kReplayPanelBottom, kPanelColour, kFilledBox,
            kSolid, kAbsolute);
  draw_line(nullptr, kFrameInset, kFrameInset, as_float(w - kFrameInset - 1), kFrameBottom, kDarkFrame, kBoxOutline,
            kSolid, kAbsolute);
  draw_line(nullptr, kFrameInset + 1, kFrameInset + 1, as_float(w - kFrameInset), kFrameBottom + 1, kLightFrame,
            kBoxOutline, kSolid, kAbsolute);
  // With kSecondRelative the second pair is an offset from the first, so the bar passes its length
  // and not its right edge.
  draw_line(nullptr, kBarStart, kBarRow, as_float(bar_length), 0, kBarColour, kLineKind, kSolid, kSecondRelative);
  draw_line(nullptr, kBarStart, kTickTop, 0, kTickHeight, kBarColour, kLineKind, kSolid, kSecondRelative);
  draw_line(nullptr, as_float(w - kBarStart), kTickTop, 0, kTickHeight, kBarColour, kLineKind, kSolid,
            kSecondRelative);

  // The inverse of the division in panel_seek_frame.
  const double knob_x = kBarStart + replay_frame * scale;
  fill_circle(nullptr, static_cast<float>(knob_x), kBarRow, kKnobRadius, kKnobColour);

  draw_text(nullptr, kBarStart, kTimeRow, replay_time_text(replay_frame), kTextColour);
  draw_text(nullptr, as_float(w - kEndTimeFromRight), kTimeRow, replay_time_text(replay_last_frame), kTextColour);
  draw_text(nullptr, kBarStart, kCaptionRow, view_caption(), kTextColour);
}
