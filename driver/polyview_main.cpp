// polyview [options] <race_directory> <library_archive>...  (see --help)
// The viewer's loop: events in, one drawn page out, sleeping in the event
// wait whenever nothing moves.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "driver/command_top.h"
#include "driver/polyscene.h"
#include "driver/polyview.h"
#include "geometry/camera.h"
#include "image/tga.h"
#include "platform/input_file.h"
#include "platform/mouse.h"
#include "platform/window/window.h"
#include "raster/surface.h"
#include "scene/materials.h"
#include "scene/scene_store.h"
#include "track/race.h"
#include "view/replay_panel.h"

namespace {

constexpr int32_t kTenSeconds = 10 * kReplayFramesPerSecond;
constexpr double kFreeStep = 0.25;  // units per key press
constexpr double kTurnPerPixel = 0.005;  // radians
constexpr double kSteepestPitch = 1.55;

double now_seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Viewer {
  RaceOptions view;  // the camera shown: a free camera, or a player followed
  ReplayClock clock;
  int32_t shown_frame;
  bool redraw;
  bool quit;
};

bool open_page(int32_t width, int32_t height) {
  close_display();
  target_image = nullptr;
  render_width = static_cast<int16_t>(width);
  render_height = static_cast<int16_t>(height);
  if (open_display(width, height, 32, 1, true) != 0) return false;
  target_image = display_page();
  return true;
}

void move_free(Viewer* v, double forward, double right, double up) {
  SceneCamera& c = *v->view.free_camera;
  c.x += forward * -std::sin(c.yaw) + right * std::cos(c.yaw);
  c.y += forward * std::cos(c.yaw) + right * std::sin(c.yaw);
  c.z += up;
}

void turn_free(Viewer* v, int32_t dx, int32_t dy) {
  SceneCamera& c = *v->view.free_camera;
  c.yaw -= dx * kTurnPerPixel;
  c.pitch -= dy * kTurnPerPixel;
  if (c.pitch > kSteepestPitch) c.pitch = kSteepestPitch;
  if (c.pitch < -kSteepestPitch) c.pitch = -kSteepestPitch;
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

void key(Viewer* v, const WindowEvent& e, double now) {
  const int32_t last = replay_last_frame;
  ReplayClock& clock = v->clock;
  const int32_t frame = clock_frame(&clock, now, last);
  const bool free = v->view.free_camera.has_value();
  switch (e.key) {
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
        const int step = e.shift ? player_count - 1 : 1;
        choose_player(v, static_cast<int16_t>((followed_player - 1 + step) % player_count + 1));
      }
      break;
    case Key::kDigit:
      if (e.digit <= player_count) choose_player(v, e.digit);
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
    case Key::kF11: toggle_fullscreen(); return;
    case Key::kF12: {
      const std::string name = frame_file_name(v->view.output, v->shown_frame);
      tga_save(name, target_image);
      if (tga_status.code != 0) std::fprintf(stderr, "polyview: %s: %s\n", name.c_str(), tga_status_reason());
      return;
    }
    case Key::kEscape: v->quit = true; return;
    case Key::kOther: return;
  }
  v->redraw = true;
}

bool handle(Viewer* v, const WindowEvent& e, double now) {
  switch (e.kind) {
    case WindowEventKind::kQuit:
      v->quit = true;
      break;
    case WindowEventKind::kKey:
      key(v, e, now);
      break;
    case WindowEventKind::kResized: {
      const int32_t w = e.width < 1 ? 1 : e.width > 32767 ? 32767 : e.width;
      const int32_t h = e.height < 1 ? 1 : e.height > 32767 ? 32767 : e.height;
      if (w != render_width || h != render_height) {
        if (!open_page(w, h)) {
          std::fprintf(stderr, "polyview: cannot create a %d x %d page\n", w, h);
          return false;
        }
        v->redraw = true;
      }
      break;
    }
    case WindowEventKind::kExposed:
      present_page(target_image);
      break;
    case WindowEventKind::kPointer: {
      const MouseState mouse = read_mouse();
      // The panel seeks on every call while the left button alone is down.
      if (v->view.panel && mouse.buttons == kLeftButton) v->redraw = true;
      if (v->view.free_camera && (e.drag_x != 0 || e.drag_y != 0)) {
        turn_free(v, e.drag_x, e.drag_y);
        v->redraw = true;
      }
      break;
    }
    case WindowEventKind::kNone:
      break;
  }
  return true;
}

int run(const ViewRequest& request) {
  const RaceOptions& r = request.race;
  if (!open_page(r.width, r.height)) {
    std::fprintf(stderr, "polyview: cannot create a %d x %d page\n", r.width, r.height);
    return 1;
  }
  Viewer v{};
  v.view = r;
  set_panel_view(r);
  v.clock = ReplayClock{0, 0.0, request.speed, request.paused};
  clock_seek(&v.clock, r.frame, now_seconds(), replay_last_frame);
  v.redraw = true;

  WindowEvent events[256];
  while (!v.quit) {
    const double now = now_seconds();
    const int32_t frame = clock_frame(&v.clock, now, replay_last_frame);
    if (v.redraw || frame != v.shown_frame) {
      v.shown_frame = draw_view(frame, v.view);
      if (v.shown_frame != frame) clock_seek(&v.clock, v.shown_frame, now, replay_last_frame);
      present_page(target_image);
      v.redraw = false;
    }
    const double due = clock_next_frame_in(v.clock, now_seconds());
    const int32_t timeout_ms = due < 0 ? -1 : static_cast<int32_t>(std::ceil(due * 1000.0));
    const int32_t count = wait_window_events(timeout_ms, events, 256);
    const double after = now_seconds();
    for (int32_t i = 0; i < count && !v.quit; ++i)
      if (!handle(&v, events[i], after)) return 1;
  }
  return 0;
}

}  // namespace

static int run_viewer(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  bool help = false;
  const std::optional<ViewRequest> request = parse_view_request(args, &error, &help);
  if (help) return finish_parse(kPolyviewCommand, ParseOutcome::help, error, stdout, stderr);
  if (!request) return usage_error(kPolyviewCommand, error, stderr);
  // What polyscene refuses is refused before any window opens.
  const RaceOptions& r = request->race;
  if (!check_numbered_output(kPolyviewCommand, r.output, stderr)) return 1;  // the F12 pictures
  if (!check_race_directory(kPolyviewCommand, r.race_directory, stderr)) return 1;
  const RememberedInputs inputs;  // no screenshot replaces one
  if (!load_race_command_scene(kPolyviewCommand, r, stderr)) return 1;
  load_materials();
  if (!open_window("polyview", r.width, r.height, &error)) {
    std::fprintf(stderr, "polyview: %s\n", error.c_str());
    return 1;
  }
  const int status = run(*request);
  target_image = nullptr;
  close_display();
  close_window();
  return status;
}

int main(int argc, char** argv) {
  return run_command("polyview", [&] { return run_viewer(argc, argv); });
}
