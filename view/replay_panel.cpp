#include "view/replay_panel.h"

#include <cmath>
#include <string_view>

#include "platform/mouse.h"
#include "raster/surface.h"
#include "scene/scene_store.h"
#include "track/race.h"

int8_t view_mode = 0;
int16_t followed_player = 1;

namespace {

constexpr uint32_t kPanelColour = 0xFF646464u;
constexpr uint32_t kDarkFrame = 0x00000000u;
constexpr uint32_t kLightFrame = 0xFFC8C8C8u;
constexpr uint32_t kBarColour = 0x00000000u;
constexpr uint32_t kKnobColour = 0xFFC8C800u;
constexpr uint32_t kTextColour = 0xFF000000u;
constexpr int kBarStart = 24;
constexpr int kBarRow = 24;

std::string two_digits(int32_t v) {
  std::string text = std::to_string(v);
  return text.size() == 1 ? "0" + text : text;
}

float as_float(int v) { return static_cast<float>(v); }

}  // namespace

std::string replay_time_text(int32_t f) {
  return std::to_string(f / 1200) + ":" + two_digits((f % 1200) / 20) + "." + two_digits((f % 20) * 5);
}

std::string view_caption() {
  std::string_view name;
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

void draw_replay_panel() {
  const int w = render_width;
  // Without frames there is no scale: the knob stays on the start tick and
  // clicks do not seek.
  const bool has_frames = replay_last_frame > 0;
  const double scale = has_frames ? static_cast<double>(w - 48) / replay_last_frame : 0.0;

  const MouseState mouse = read_mouse();
  if (has_frames && scale > 0.0 && mouse.buttons == 1 && mouse.y >= 20 && mouse.y <= 28 && mouse.x >= kBarStart &&
      mouse.x <= w - kBarStart) {
    const double frame = std::nearbyint(static_cast<double>(mouse.x - kBarStart) / scale);
    replay_frame = frame > replay_last_frame ? replay_last_frame : static_cast<int32_t>(frame);
  }

  draw_line(nullptr, 8, 8, as_float(w - 8), 128, kPanelColour, kFilledBox, kSolid, kAbsolute);
  draw_line(nullptr, 12, 12, as_float(w - 13), 123, kDarkFrame, kBoxOutline, kSolid, kAbsolute);
  draw_line(nullptr, 13, 13, as_float(w - 12), 124, kLightFrame, kBoxOutline, kSolid, kAbsolute);
  draw_line(nullptr, kBarStart, kBarRow, as_float(w - 48), 0, kBarColour, kLineKind, kSolid, kSecondRelative);
  draw_line(nullptr, kBarStart, 20, 0, 8, kBarColour, kLineKind, kSolid, kSecondRelative);
  draw_line(nullptr, as_float(w - 24), 20, 0, 8, kBarColour, kLineKind, kSolid, kSecondRelative);

  const double knob_x = kBarStart + replay_frame * scale;
  fill_circle(nullptr, static_cast<float>(knob_x), kBarRow, 3, kKnobColour);

  draw_text(nullptr, kBarStart, 32, replay_time_text(replay_frame), kTextColour);
  draw_text(nullptr, as_float(w - 80), 32, replay_time_text(replay_last_frame), kTextColour);
  draw_text(nullptr, kBarStart, 48, view_caption(), kTextColour);
}
