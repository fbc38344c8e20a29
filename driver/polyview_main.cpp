// polyview [options] <race_directory> <library_archive>...  (see --help)
// The viewer's loop: events in, one drawn page out, sleeping in the event
// wait whenever nothing moves.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "base/text_escape.h"
#include "driver/command_top.h"
#include "driver/png_file.h"
#include "driver/polyview.h"
#include "driver/window_page.h"
#include "platform/input_file.h"
#include "platform/mouse.h"
#include "raster/surface.h"
#include "scene/materials.h"
#include "scene/scene_store.h"
#include "track/race.h"
#include "platform/system.h"

namespace {

// A steady clock, so setting the system's time does not make the replay jump; its values mean
// something only against each other.
double now_seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The window's own keys; the rest are every viewer's.
void key(Viewer* v, const RaceOptions& r, const WindowEvent& e, double now, bool* quit) {
  switch (e.key) {
    case Key::kF11: toggle_fullscreen(); return;
    case Key::kF12: {
      const std::string name = frame_file_name(r.output, v->shown_frame);
      // A still, as polyscene writes it: no overlay, filled only when asked.
      viewer_draw_plain(v);
      // Done in place. The window gets the background either way from present_page, but the file
      // gets it only on request.
      if (r.background_given) image_composite_clear(target_image, target_image, r.background);
      if (const std::string why = save_picture(name, target_image, NameOrigin::invented); !why.empty()) {
        std::fprintf(stderr, "polyview: %s: %s\n", cut_quoted_text(name).c_str(), why.c_str());
        return;
      }
      std::printf("%s\n", name.c_str());
      // Flushed at once, because the viewer goes on running and a program reading the output would
      // otherwise wait for the name.
      std::fflush(stdout);
      viewer_say(v, "saved " + name, now);
      return;
    }
    case Key::kC: {
      // Takes the page's present size, which a resize may have changed since r was read.
      const std::string line = polyscene_command(r, v->look, v->shown_frame, render_width, render_height);
      std::printf("%s\n", line.c_str());
      std::fflush(stdout);
      viewer_say(v, set_clipboard_text(line) ? "copied the polyscene command" : "printed the polyscene command", now);
      return;
    }
    case Key::kEscape: *quit = true; return;
    default: return;
  }
}

// A window that cannot show the page would stay black: the viewer ends.
bool shown(uint32_t background) {
  std::string error;
  if (present_page(target_image, background, &error)) return true;
  std::fprintf(stderr, "polyview: %s\n", error.c_str());
  return false;
}

// Returns false only when the viewer has to end with a failure; an ordinary quit goes through
// *quit and returns true.
bool handle(Viewer* v, const RaceOptions& r, const WindowEvent& e, double now, bool* quit) {
  switch (e.kind) {
    case WindowEventKind::kQuit:
      *quit = true;
      break;
    case WindowEventKind::kKey:
      // The viewer sees each key first; only one it does not take reaches the window's own keys.
      if (!viewer_key(v, e.key, e.shift, e.digit, now)) key(v, r, e, now, quit);
      break;
    case WindowEventKind::kResized: {
      // Held to 1 to 32767, the range --size allows, so a window reported as 0 by 0 gets a page of
      // 1 by 1.
      const int32_t w = e.width < 1 ? 1 : e.width > 32767 ? 32767 : e.width;
      const int32_t h = e.height < 1 ? 1 : e.height > 32767 ? 32767 : e.height;
      // Compared after clamping, so a repeated event of the same size does not rebuild the page.
      if (w != render_width || h != render_height) {
        if (!open_view_page(w, h)) {
          std::fprintf(stderr, "polyview: cannot create a %d x %d page\n", w, h);
          return false;
        }
        v->redraw = true;
      }
      break;
    }
    case WindowEventKind::kExposed:
      // A page owed a picture (a resize comes with an expose) is shown once drawn.
      if (!v->redraw) return shown(r.background);
      break;
    case WindowEventKind::kPointer:
      // The pointer is read as it stands now; only the drag distances come from the event.
      viewer_pointer(v, read_mouse());
      viewer_turn(v, e.drag_x, e.drag_y);
      break;
    case WindowEventKind::kNone:
      break;
  }
  return true;
}

int run(const ViewRequest& request) {
  const RaceOptions& r = request.race;
  if (!open_view_page(r.width, r.height)) {
    std::fprintf(stderr, "polyview: cannot create a %d x %d page\n", r.width, r.height);
    return 1;
  }
  Viewer v{};
  v.look = r;
  set_panel_view(r);
  // The clock starts at frame 0 and the seek then moves it to the first frame asked for, which
  // start_race_command has checked against the end.
  v.clock = ReplayClock{0, 0.0, request.speed, request.paused};
  clock_seek(&v.clock, r.frame, now_seconds(), replay_last_frame);
  v.redraw = true;
  v.overlay.off = request.no_overlay;

  WindowEvent events[256];
  bool quit = false;
  std::string title;
  while (!quit) {
    if (viewer_draw(&v, now_seconds()) && !shown(r.background)) return 1;
    if (std::string now_title = viewer_title(r.race_directory, v); now_title != title) {
      title = std::move(now_title);
      set_window_title(title);
    }
    // A negative wait means nothing is due, so the event wait gets -1 and sleeps until an event.
    // Otherwise it rounds up: 0.0123 s gives 13 ms, and 0.0004 s gives 1 rather than 0, which
    // would spin until the change is due.
    const double due = viewer_next_change_in(v, now_seconds());
    const int32_t timeout_ms = due < 0 ? -1 : static_cast<int32_t>(std::ceil(due * 1000.0));
    const int32_t count = wait_window_events(timeout_ms, events, 256);
    // Read again because the wait may have been long; the whole batch shares this time.
    const double after = now_seconds();
    for (int32_t i = 0; i < count && !quit; ++i)
      if (!handle(&v, r, events[i], after, &quit)) return 1;
  }
  return 0;
}

}  // namespace

static int run_viewer(int argc, char** argv) {
  const std::vector<std::string> args = command_arguments(argc, argv);
  std::string error;
  bool help = false;
  // Asked before parsing, since parse_view_request cannot tell its caller about a version request.
  if (asks_for_version(kPolyviewCommand, args))
    return finish_parse(kPolyviewCommand, ParseOutcome::version, error, stdout, stderr);
  const std::optional<ViewRequest> request = parse_view_request(args, &error, &help);
  if (help) return finish_parse(kPolyviewCommand, ParseOutcome::help, error, stdout, stderr);
  if (!request) return usage_error(kPolyviewCommand, error, stderr);
  // What polyscene refuses is refused before any window opens.
  const RaceOptions& r = request->race;
  if (!check_numbered_output(kPolyviewCommand, r.output, stderr)) return 1;  // the F12 pictures
  const RememberedInputs inputs;  // no screenshot replaces one
  std::vector<std::string> warnings;
  if (!start_race_command(kPolyviewCommand, r, inputs, stderr, &warnings)) return 1;
  print_warnings(kPolyviewCommand, warnings, stderr);
  if (!open_window("polyview", r.width, r.height, &error)) {
    std::fprintf(stderr, "polyview: %s\n", error.c_str());
    return 1;
  }
  const int status = run(*request);
  // Reached after a failed run as well, so the display and window are closed either way.
  close_display();
  leave_window();
  return status;
}

int main(int argc, char** argv) {
  return run_command("polyview", [&] { return run_viewer(argc, argv); });
}
