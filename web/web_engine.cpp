// What the web page calls: the car view (polysnap's render job, then a
// turntable) and the race view (polyscene's scene, camera and panel, one
// frame per call). The page writes its files into the module's in-memory
// file system and calls these by name; every call reports failure by status,
// with the reason in web_message(), and never aborts the module on a failed
// allocation.
#include <emscripten/emscripten.h>
#ifdef __wasm_simd128__
#include <wasm_simd128.h>
#endif
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "driver/command_line.h"
#include "driver/polyview.h"
#include "driver/race_command.h"
#include "driver/render_job.h"
#include "geometry/camera.h"
#include "geometry/frame.h"
#include "image/tga.h"
#include "platform/files.h"
#include "platform/mouse.h"
#include "raster/image.h"
#include "raster/surface.h"
#include "scene/materials.h"
#include "scene/scene_store.h"
#include "scene/shape_loader.h"
#include "track/race.h"
#include "view/replay_panel.h"
#include "view/viewer.h"

namespace {

// The module's file system starts with a umask of 0777, which would make
// every picture the writer saves unreadable, even to the page.
const bool g_umask_set = (::umask(022), true);

std::string g_message;
// What the last car or race load warns of, as the commands warn of it.
std::vector<std::string> g_warnings;
// The car view's turntable, as polysnap's --turn and --zoom give it.
CarPose g_pose;
// The race view: what it shows and its replay clock, kept here as polyview
// keeps them, so the page holds no copy.
Viewer g_viewer{RaceView{}, ReplayClock{0, 0.0, 1.0, false}, -1, true, ViewerOverlay{}};
// The pointer events since the last viewer iteration: one batch, as the
// window's between two waits. Without events no batch ends, as no wait
// returns one.
PointerBatch g_pointer;
bool g_pointer_events = false;
std::vector<uint8_t> g_rgba;
// The car view's picture: the last car job's, released when the next job
// or a race starts.
OwnedImage g_car_image;
int g_paint_jobs = 0;
std::string g_output_name;
// The words for the next parse, and what the last parse of the address
// asked the race view for.
std::vector<std::string> g_words;
RaceOptions g_asked;
bool g_asked_paused = false;
bool g_asked_no_overlay = false;
// The race loaded, as C's polyscene command names it.
RaceOptions g_race;

int fail(std::string message) {
  g_message = std::move(message);
  return 1;
}

std::string size_text(int width, int height) { return std::to_string(width) + " x " + std::to_string(height); }

// Runs one entry point; a failed allocation anywhere below becomes a message.
template <typename F>
int guarded(F&& body) {
  g_message.clear();
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return fail("out of memory");
  }
}

// The page's names of the keys every viewer shares (KeyboardEvent.key).
struct NamedKey {
  const char* name;
  Key key;
};
constexpr NamedKey kKeyNames[] = {
    {" ", Key::kSpace}, {"ArrowLeft", Key::kLeft}, {"ArrowRight", Key::kRight}, {"PageUp", Key::kPageUp},
    {"PageDown", Key::kPageDown}, {"Home", Key::kHome}, {"End", Key::kEnd}, {"+", Key::kPlus}, {"=", Key::kPlus},
    {"-", Key::kMinus}, {"Tab", Key::kTab}, {"F1", Key::kF1}, {"F3", Key::kF3}, {"F5", Key::kF5},
    {"w", Key::kW}, {"W", Key::kW}, {"a", Key::kA}, {"A", Key::kA}, {"s", Key::kS}, {"S", Key::kS},
    {"d", Key::kD}, {"D", Key::kD}, {"q", Key::kQ}, {"Q", Key::kQ}, {"e", Key::kE}, {"E", Key::kE},
    {"h", Key::kHelp}, {"H", Key::kHelp}, {"?", Key::kHelp},
};

// After a pointer event: the mouse the batch gives so far, where it is and
// which buttons, decides as polyview's does at the end of its batch.
int pointer_owes_picture() {
  g_pointer_events = true;
  PointerBatch so_far = g_pointer;
  viewer_pointer(&g_viewer, end_pointer_batch(&so_far));
  return g_viewer.redraw ? 1 : 0;
}


#ifdef __wasm_simd128__
// The swizzle's vectors, read from memory once a picture: made from
// constants, V8 built them again in every pass of the loop.
struct SwizzleVectors {
  v128_t order;  // bytes B G R A become R G B A
  v128_t clear;
  v128_t alpha;
};
const volatile SwizzleVectors kSwizzleVectors = {
    wasm_i8x16_make(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15),
    wasm_i32x4_const(kClearColour32, kClearColour32, kClearColour32, kClearColour32),
    wasm_i32x4_const(0xFF000000u, 0xFF000000u, 0xFF000000u, 0xFF000000u)};
#endif

// The picture as canvas bytes, one loop for each opacity: shown opaque, the
// clear colour becomes the background, as a window shows it.
template <bool kOpaque>
void swizzle_rows(const ImageInfo& info, uint8_t* rgba, uint32_t background) {
#ifdef __wasm_simd128__
  const v128_t order4 = kSwizzleVectors.order;
  const v128_t clear4 = kSwizzleVectors.clear;
  const v128_t alpha4 = kSwizzleVectors.alpha;
  // Made opaque, the clear colour turns into the background by one xor.
  const v128_t to_background4 = wasm_i32x4_splat(static_cast<int32_t>((kClearColour32 | 0xFF000000u) ^ background));
  auto swizzle = [&](const uint8_t* in, uint8_t* out) {
    v128_t v = wasm_v128_load(in);
    if (kOpaque) v = wasm_v128_xor(wasm_v128_or(v, alpha4), wasm_v128_and(wasm_i32x4_eq(v, clear4), to_background4));
    wasm_v128_store(out, wasm_i8x16_swizzle(v, order4));
  };
#endif
  const size_t row_bytes = static_cast<size_t>(info.width) * 4;
  for (int32_t row = 0; row < info.height; ++row) {
    const uint8_t* in = info.pixels + static_cast<size_t>(row) * info.pitch;
    uint8_t* out = rgba + row * row_bytes;
    const uint8_t* const end = in + row_bytes;
#ifdef __wasm_simd128__
    // Sixteen pixels a step, then four.
    for (; end - in >= 64; in += 64, out += 64) {
      swizzle(in, out);
      swizzle(in + 16, out + 16);
      swizzle(in + 32, out + 32);
      swizzle(in + 48, out + 48);
    }
    for (; end - in >= 16; in += 16, out += 16) swizzle(in, out);
#endif
    for (; in < end; in += 4, out += 4) {
      uint32_t v;
      std::memcpy(&v, in, 4);
      if (kOpaque) v = composite_clear_pixel(v, background);
      v = (v & 0xFF00FF00u) | ((v >> 16) & 0xFFu) | ((v & 0xFFu) << 16);
      std::memcpy(out, &v, 4);
    }
  }
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* web_message() { return g_message.c_str(); }

// The warnings of the last car or race load, one line each, as the commands
// print them after "<program>: warning: ".
EMSCRIPTEN_KEEPALIVE int web_warning_count() { return static_cast<int>(g_warnings.size()); }
EMSCRIPTEN_KEEPALIVE const char* web_warning(int i) {
  return i >= 0 && i < web_warning_count() ? g_warnings[static_cast<size_t>(i)].c_str() : "";
}

// The most the page reads of one file it is given: what the engine's
// largest reader, the material table's, takes of one.
EMSCRIPTEN_KEEPALIVE double web_file_limit() { return static_cast<double>(kMaterialReadLimit); }

// polysnap's whole render job on an archive in the file system, with
// "defmat.txt" from the current directory.
EMSCRIPTEN_KEEPALIVE int web_car_render(const char* archive, int paint_job, int width, int height) {
  return guarded([&] {
    g_car_image.reset();
    close_display();
    g_paint_jobs = car_paint_job_count(std::string(archive));
    render_width = static_cast<int16_t>(width);
    render_height = static_cast<int16_t>(height);
    open_standard_display();
    g_warnings.clear();
    RenderResult result = render_job(archive, static_cast<uint8_t>(paint_job));
    g_car_image = std::move(result.image);
    if (result.car == LoadStatus::ok) {
      if (!result.materials_read) g_warnings.push_back(missing_materials_warning(""));
      if (std::string beyond = paint_job_warning(static_cast<uint8_t>(paint_job), g_paint_jobs); !beyond.empty())
        g_warnings.push_back(std::move(beyond));
    }
    if (result.car == LoadStatus::no_car_entry) return fail("this archive has no \"car1\" shape");
    if (result.car != LoadStatus::ok) return fail(std::string("not a shape archive: ") + load_status_text(result.car));
    if (g_car_image == nullptr) return fail("cannot create a " + size_text(width, height) + " picture (out of memory)");
    return 0;
  });
}

EMSCRIPTEN_KEEPALIVE int web_car_paint_jobs() { return g_paint_jobs; }

// The paint jobs polysnap takes; one beyond the car's own is drawn as
// polysnap draws it.
EMSCRIPTEN_KEEPALIVE int web_max_paint_job() { return kLargestPaintJob; }

// The name polysnap gives the picture of this archive, with this extension.
EMSCRIPTEN_KEEPALIVE const char* web_car_output_name(const char* archive, const char* extension) {
  guarded([&] {
    g_output_name = output_name_for(archive, extension);
    return 0;
  });
  return g_output_name.c_str();
}

// The turntable from the address's words, read by polysnap's own parser:
// turn= and zoom= are its --turn and --zoom. Refused in its words.
EMSCRIPTEN_KEEPALIVE int web_car_pose(const char* turn, const char* zoom) {
  return guarded([&] {
    SnapOptions options;
    std::vector<std::string> rest;
    std::string error;
    if (parse_snap_options({"--turn", turn, "--zoom", zoom}, &options, &rest, &error) != SnapParse::run)
      return fail(error);
    g_pose = options.pose;
    return 0;
  });
}

EMSCRIPTEN_KEEPALIVE double web_car_pose_turn() { return g_pose.turn_degrees; }
EMSCRIPTEN_KEEPALIVE double web_car_pose_zoom() { return g_pose.zoom; }
EMSCRIPTEN_KEEPALIVE double web_car_nearest_zoom() { return kNearestZoom; }
EMSCRIPTEN_KEEPALIVE double web_car_farthest_zoom() { return kFarthestZoom; }

// The turntable: the car turned by `turn` degrees from the side view, and
// the camera's distance as a multiple of polysnap's, through polysnap's own
// pose. At (0, 1) this is polysnap's picture again.
EMSCRIPTEN_KEEPALIVE int web_car_turn(double turn, double zoom) {
  return guarded([&] {
    if (g_car_image == nullptr) return fail("no car loaded");
    target_image = g_car_image.get();
    g_pose = CarPose{turn, zoom};
    pose_car(g_pose);
    render_frame();
    return 0;
  });
}

// Room for one more word of `length` bytes, which the page writes in before
// its next call, so that no word is split or cut, whatever it holds; null
// when it does not fit in memory.
EMSCRIPTEN_KEEPALIVE char* web_word(int length) {
  char* room = nullptr;
  // One word lost loses the others given with it.
  if (guarded([&] {
        room = g_words.emplace_back(static_cast<size_t>(length), '\0').data();
        return 0;
      }) != 0)
    g_words.clear();
  return room;
}

// The words given since the last parse, read as the race commands read
// their options: what the race view's address asks for, or the commands'
// own text for what they refuse.
EMSCRIPTEN_KEEPALIVE int web_view_parse() {
  return guarded([&] {
    const std::vector<std::string> words = std::move(g_words);
    g_words.clear();
    RaceOptions asked;
    std::string error;
    const ParseOutcome outcome = parse_race_view_arguments(kPageCommand, words, &asked, &error);
    if (outcome == ParseOutcome::help) return fail("the page takes no --help");
    if (outcome != ParseOutcome::run) return fail(error);
    g_asked_paused = false;
    g_asked_no_overlay = false;
    for (const OwnOption& own : asked.own) {
      if (own.name == "--paused") {
        g_asked_paused = true;
      } else if (own.name == "--no-overlay") {
        g_asked_no_overlay = true;
      } else if (!asked.free_camera) {
        asked.follow = 0;
        asked.free_camera = kDefaultCamera;
      }
    }
    g_asked = std::move(asked);
    return 0;
  });
}

EMSCRIPTEN_KEEPALIVE int web_parsed_width() { return g_asked.width; }
EMSCRIPTEN_KEEPALIVE int web_parsed_height() { return g_asked.height; }

// A race directory and its libraries (newline-separated, in load order), with
// "stxlat.cfg", "defmat.txt" and the car shapes in the current directory.
// Like polyscene, it draws what there is: a race without a track or without
// players loads.
EMSCRIPTEN_KEEPALIVE int web_race_load(const char* directory, const char* library_list) {
  return guarded([&] {
    g_car_image.reset();
    g_warnings.clear();
    std::vector<std::string> libraries;
    std::string list = library_list;
    for (size_t start = 0; start < list.size();) {
      size_t end = list.find('\n', start);
      if (end == std::string::npos) end = list.size();
      if (end > start) libraries.push_back(list.substr(start, end - start));
      start = end + 1;
    }
    if (!directory_exists(directory)) return fail("no race directory");
    if (libraries.empty()) return fail("the race has no library archive (.lib)");
    // Another race keeps the view, within its players.
    const int16_t followed = followed_player;
    const int8_t mode = view_mode;
    RaceOptions race;
    race.race_directory = directory;
    race.libraries = libraries;
    std::vector<std::string> warnings;
    const std::vector<std::string> problems = load_race_command_scene_problems(kPageCommand, race, &warnings);
    if (!problems.empty()) return fail(problems.front());
    load_race_materials(race, &warnings);
    // The page's files change only by another load, so the whole race's
    // records are read once here instead of on every frame.
    keep_frame_records(0, replay_last_frame);
    g_warnings = std::move(warnings);
    g_race = std::move(race);
    view_mode = mode;
    followed_player = std::min<int16_t>(followed, player_count);
    if (g_viewer.look.follow > player_count) {
      g_viewer.look.follow = player_count;
      // With no player to follow, polyscene's free view.
      if (player_count == 0) set_panel_view(g_viewer.look);
    }
    return 0;
  });
}

EMSCRIPTEN_KEEPALIVE int web_race_last_frame() { return replay_last_frame; }

// The display page the race is drawn on, at the size the address asks for.
EMSCRIPTEN_KEEPALIVE int web_race_open() {
  return guarded([&] {
    if (!open_view_page(g_asked.width, g_asked.height)) {
      return fail("cannot create a " + size_text(g_asked.width, g_asked.height) + " picture (out of memory)");
    }
    g_viewer.redraw = true;
    return 0;
  });
}

// The race view as the address asks: what it shows, and the replay clock
// at its frame, paused or playing.
EMSCRIPTEN_KEEPALIVE int web_view_start(double now) {
  return guarded([&] {
    if (std::string missing = missing_player_problem(g_asked.follow); !missing.empty()) return fail(std::move(missing));
    g_viewer.look = g_asked;
    set_panel_view(g_viewer.look);
    g_viewer.clock.paused = g_asked_paused;
    g_viewer.overlay.off = g_asked_no_overlay;
    clock_seek(&g_viewer.clock, g_asked.frame, now, replay_last_frame);
    g_viewer.redraw = true;
    return 0;
  });
}

// One viewer iteration, as polyview's: the pointer batch ends, and when a
// picture is owed or the clock has moved on, the cars at the frame, the
// camera, the scene and the panel reading the batch's mouse. Returns the
// frame drawn, -1 when nothing was, -2 on failure.
EMSCRIPTEN_KEEPALIVE int web_race_step(double now) {
  int shown = -1;
  const int status = guarded([&] {
    if (display_page() == nullptr) return fail("no race view open");
    target_image = display_page();
    if (g_pointer_events) set_mouse_state(end_pointer_batch(&g_pointer));
    g_pointer_events = false;
    if (viewer_draw(&g_viewer, now)) shown = g_viewer.shown_frame;
    return 0;
  });
  return status == 0 ? shown : -2;
}

// A key by the page's name for it: 1 when it is one of polyview's, which
// then owes a picture.
EMSCRIPTEN_KEEPALIVE int web_key(const char* name, int shift, double now) {
  for (const NamedKey& k : kKeyNames) {
    if (std::strcmp(name, k.name) == 0) return viewer_key(&g_viewer, k.key, shift != 0, 0, now) ? 1 : 0;
  }
  if (name[0] >= '1' && name[0] <= '9' && name[1] == '\0') {
    return viewer_key(&g_viewer, Key::kDigit, shift != 0, static_cast<int8_t>(name[0] - '0'), now) ? 1 : 0;
  }
  return 0;
}

// A right-button drag by (dx, dy) page pixels; 1 when it owes a picture.
EMSCRIPTEN_KEEPALIVE int web_turn(int dx, int dy) {
  viewer_turn(&g_viewer, dx, dy);
  return g_viewer.redraw ? 1 : 0;
}

// The pointer over the canvas in display-page pixels ((-1, -1) once it has
// left), and a button by the page's number for it (0 left, 1 middle, 2
// right) going down or up. Each returns 1 when a picture is owed: the panel
// will read the left button alone.
EMSCRIPTEN_KEEPALIVE int web_pointer_moved(int x, int y) {
  pointer_moved(&g_pointer, x, y);
  return pointer_owes_picture();
}

EMSCRIPTEN_KEEPALIVE int web_pointer_button(int button, int down) {
  constexpr int32_t kBits[] = {kLeftButton, kMiddleButton, kRightButton};
  if (button < 0 || button > 2) return 0;
  pointer_button(&g_pointer, kBits[button], down != 0);
  return pointer_owes_picture();
}

EMSCRIPTEN_KEEPALIVE void web_view_redraw() { g_viewer.redraw = true; }

// The frame shown drawn again without the overlay, for a picture to save.
EMSCRIPTEN_KEEPALIVE void web_view_plain() {
  if (display_page() == nullptr) return;
  target_image = display_page();
  viewer_draw_plain(&g_viewer);
}

// The state line says `text` from `now` for two seconds.
EMSCRIPTEN_KEEPALIVE void web_view_say(const char* text, double now) { viewer_say(&g_viewer, text, now); }

// C: the polyscene command that draws the view shown, as polyview prints it.
EMSCRIPTEN_KEEPALIVE const char* web_view_command() {
  static std::string line;
  if (guarded([&] {
        RaceOptions race = g_race;
        race.background = g_asked.background;
        race.background_given = g_asked.background_given;
        line = polyscene_command(race, g_viewer.look, g_viewer.shown_frame, render_width, render_height);
        return 0;
      }) != 0)
    line.clear();
  return line.c_str();
}
// The player followed (0 in the free view) and the following view, 1 or 3.
EMSCRIPTEN_KEEPALIVE int web_view_follow() { return g_viewer.look.follow; }
EMSCRIPTEN_KEEPALIVE int web_view_look() { return g_viewer.look.view; }

// The race view's replay clock, polyview's, on the page's clock in seconds.
EMSCRIPTEN_KEEPALIVE void web_clock_seek(int frame, double now) {
  clock_seek(&g_viewer.clock, frame, now, replay_last_frame);
}
EMSCRIPTEN_KEEPALIVE void web_clock_restart(int frame, int paused, double now) {
  g_viewer.clock.paused = paused != 0;
  clock_seek(&g_viewer.clock, frame, now, replay_last_frame);
}
EMSCRIPTEN_KEEPALIVE int web_clock_paused() { return g_viewer.clock.paused ? 1 : 0; }
EMSCRIPTEN_KEEPALIVE double web_clock_speed() { return g_viewer.clock.speed; }

// The camera of the last picture: x, y, z, yaw, pitch.
EMSCRIPTEN_KEEPALIVE double web_camera_field(int i) {
  const double fields[5] = {camera.x, camera.y, camera.z, camera.yaw, camera.pitch};
  return i >= 0 && i < 5 ? fields[i] : 0.0;
}

// The picture last drawn (the car's image, or the race's display page) as
// canvas RGBA bytes; `opaque` shows it as a window does, composited on the
// background the address asked for.
EMSCRIPTEN_KEEPALIVE const uint8_t* web_picture_rgba(int opaque) {
  ImageInfo info{};
  if (image_info(target_image, &info) != 0 || info.bytes_per_pixel != 4) return nullptr;
  try {
    g_rgba.resize(static_cast<size_t>(info.width) * info.height * 4);
  } catch (const std::bad_alloc&) {
    g_message = "out of memory";
    return nullptr;
  }
  if (opaque) {
    swizzle_rows<true>(info, g_rgba.data(), g_asked.background);
  } else {
    swizzle_rows<false>(info, g_rgba.data(), g_asked.background);
  }
  return g_rgba.data();
}

EMSCRIPTEN_KEEPALIVE int web_picture_width() {
  ImageInfo info{};
  return image_info(target_image, &info) == 0 ? info.width : 0;
}

EMSCRIPTEN_KEEPALIVE int web_picture_height() {
  ImageInfo info{};
  return image_info(target_image, &info) == 0 ? info.height : 0;
}

// 1 when the address asked for a background: a still is then filled with
// it, as polyscene fills one given --background.
EMSCRIPTEN_KEEPALIVE int web_background_given() { return g_asked.background_given ? 1 : 0; }

// The picture as the commands' TGA file, written through the project's
// writer: a still, as polyscene writes it.
EMSCRIPTEN_KEEPALIVE int web_save_tga(const char* path) {
  return guarded([&] {
    if (g_asked.background_given) image_composite_clear(target_image, target_image, g_asked.background);
    tga_save(path, target_image);
    return tga_status.code == 0 ? 0 : fail(tga_status_reason());
  });
}

}  // extern "C"
