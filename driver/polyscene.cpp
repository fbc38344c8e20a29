#include "driver/polyscene.h"

#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "geometry/camera.h"
#include "geometry/frame.h"
#include "image/tga.h"
#include "raster/surface.h"
#include "scene/materials.h"
#include "scene/scene_store.h"
#include "track/race.h"
#include "track/race_scene.h"
#include "track/shape_library.h"
#include "view/replay_panel.h"

const char* const kPolysceneUsage =
    "Usage: polyscene [options] <race_directory> <library_archive>...\n"
    "\n"
    "Renders a race scene at one replay frame into a TGA picture, with the\n"
    "replay panel drawn over it. Libraries are loaded in the order given; the\n"
    "track's shape numbers count across them. \"stxlat.cfg\", \"defmat.txt\" and\n"
    "the car shape files are read from the current directory.\n"
    "\n"
    "Options:\n"
    "  -o, --output NAME        picture to write (default scene.tga); with --frames\n"
    "                           each frame goes to NAME with _<frame> before the\n"
    "                           extension, e.g. scene_00012.tga\n"
    "  --frame N                replay frame to show (default 0)\n"
    "  --frames A:B             every frame from A to B, one picture each\n"
    "  --size WxH               picture size in pixels (default 640x480)\n"
    "  --camera X,Y,Z,YAW,PITCH free camera (default: south-west of the track, looking north-east)\n"
    "  --follow P               camera behind and above player P's car\n"
    "  --view 1|3               following view: 1 close behind (default), 3 high behind\n"
    "  --no-panel               leave the replay panel out\n"
    "  -h, --help               show this text\n";

namespace {

// South-west of the example race's start, looking north-east along the
// south straight and over the track.
constexpr SceneCamera kDefaultCamera{7.0, 1.0, 4.5, -0.75, -0.35};

bool parse_int(const std::string& text, int64_t* value) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, *value);
  return ec == std::errc() && ptr == end && !text.empty();
}

bool parse_double(const std::string& text, double* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  *value = std::strtod(text.c_str(), &end);
  return end == text.c_str() + text.size() && std::isfinite(*value);
}

bool parse_size(const std::string& text, int16_t* width, int16_t* height) {
  const size_t x = text.find('x');
  int64_t w = 0;
  int64_t h = 0;
  if (x == std::string::npos || !parse_int(text.substr(0, x), &w) || !parse_int(text.substr(x + 1), &h)) return false;
  if (w < 1 || h < 1 || w > 32767 || h > 32767) return false;
  *width = static_cast<int16_t>(w);
  *height = static_cast<int16_t>(h);
  return true;
}

bool parse_camera(const std::string& text, SceneCamera* camera_out) {
  double v[5];
  size_t start = 0;
  for (int i = 0; i < 5; ++i) {
    const size_t comma = text.find(',', start);
    const bool last = i == 4;
    if (last != (comma == std::string::npos)) return false;
    const std::string part = text.substr(start, last ? std::string::npos : comma - start);
    if (!parse_double(part, &v[i])) return false;
    start = comma + 1;
  }
  *camera_out = SceneCamera{v[0], v[1], v[2], v[3], v[4]};
  return true;
}

bool parse_frame(const std::string& text, int32_t* frame) {
  int64_t v = 0;
  if (!parse_int(text, &v) || v < 0 || v > INT32_MAX) return false;
  *frame = static_cast<int32_t>(v);
  return true;
}

}  // namespace

std::optional<SceneRequest> parse_scene_request(const std::vector<std::string>& args, std::string* error, bool* help) {
  SceneRequest r{};
  r.output = "scene.tga";
  r.width = 640;
  r.height = 480;
  r.view = 1;
  r.panel = true;
  *help = false;
  std::vector<std::string> positional;
  bool view_given = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string* out) {
      if (i + 1 >= args.size()) {
        *error = "option " + a + " needs a value";
        return false;
      }
      *out = args[++i];
      return true;
    };
    std::string v;
    if (a == "-h" || a == "--help") {
      *help = true;
      return std::nullopt;
    } else if (a == "-o" || a == "--output") {
      if (!value(&v)) return std::nullopt;
      if (v.empty()) {
        *error = "empty output name";
        return std::nullopt;
      }
      r.output = v;
    } else if (a == "--frame") {
      if (!value(&v)) return std::nullopt;
      if (!parse_frame(v, &r.first_frame)) {
        *error = "bad frame number: " + v;
        return std::nullopt;
      }
      r.last_frame = r.first_frame;
      r.range = false;
    } else if (a == "--frames") {
      if (!value(&v)) return std::nullopt;
      const size_t colon = v.find(':');
      if (colon == std::string::npos || !parse_frame(v.substr(0, colon), &r.first_frame) ||
          !parse_frame(v.substr(colon + 1), &r.last_frame) || r.last_frame < r.first_frame) {
        *error = "bad frame range (want A:B with A <= B): " + v;
        return std::nullopt;
      }
      r.range = true;
    } else if (a == "--size") {
      if (!value(&v)) return std::nullopt;
      if (!parse_size(v, &r.width, &r.height)) {
        *error = "bad size (want WxH, 1 to 32767 each): " + v;
        return std::nullopt;
      }
    } else if (a == "--camera") {
      if (!value(&v)) return std::nullopt;
      SceneCamera c{};
      if (!parse_camera(v, &c)) {
        *error = "bad camera (want X,Y,Z,YAW,PITCH): " + v;
        return std::nullopt;
      }
      r.free_camera = c;
    } else if (a == "--follow") {
      if (!value(&v)) return std::nullopt;
      int64_t p = 0;
      if (!parse_int(v, &p) || p < 1 || p > kMaxPlayers) {
        *error = "bad player number: " + v;
        return std::nullopt;
      }
      r.follow = static_cast<int16_t>(p);
    } else if (a == "--view") {
      if (!value(&v)) return std::nullopt;
      if (v != "1" && v != "3") {
        *error = "bad view (want 1 or 3): " + v;
        return std::nullopt;
      }
      r.view = static_cast<int8_t>(v[0] - '0');
      view_given = true;
    } else if (a == "--no-panel") {
      r.panel = false;
    } else if (a.size() > 1 && a[0] == '-') {
      *error = "unknown option: " + a;
      return std::nullopt;
    } else {
      positional.push_back(a);
    }
  }
  if (positional.size() < 2) {
    *error = positional.empty() ? "no race directory given" : "no library archive given";
    return std::nullopt;
  }
  if (r.follow != 0 && r.free_camera) {
    *error = "--camera and --follow exclude each other";
    return std::nullopt;
  }
  if (view_given && r.follow == 0) {
    *error = "--view needs --follow";
    return std::nullopt;
  }
  r.race_directory = positional[0];
  r.libraries.assign(positional.begin() + 1, positional.end());
  return r;
}

std::string frame_file_name(const std::string& output, int32_t frame) {
  char number[16];
  std::snprintf(number, sizeof number, "_%05d", frame);
  const size_t slash = output.find_last_of('/');
  const size_t dot = output.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return output + number;
  return output.substr(0, dot) + number + output.substr(dot);
}

SceneCamera follow_camera(double car_x, double car_y, double car_z, double car_yaw, int8_t view) {
  // A camera with the car's yaw looks where the car's nose points:
  // (-sin yaw, cos yaw) in the ground plane.
  // Close enough that a car fills a good part of the picture.
  const double back = view == 3 ? 2.4 : 0.9;
  const double up = view == 3 ? 1.4 : 0.3;
  const double pitch = view == 3 ? -0.5 : -0.2;
  const double fx = -std::sin(car_yaw);
  const double fy = std::cos(car_yaw);
  return SceneCamera{car_x - back * fx, car_y - back * fy, car_z + up, car_yaw, pitch};
}

namespace {

const CarObject* car_of_player(int16_t player) {
  for (int j = 1; j <= car_count; ++j)
    if (cars[j].car_id == 1000 + player) return &cars[j];
  return nullptr;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

void place_scene_camera(const SceneRequest& r) {
  SceneCamera c = r.free_camera.value_or(kDefaultCamera);
  if (r.follow != 0) {
    const CarObject* car = car_of_player(r.follow);
    if (car != nullptr) c = follow_camera(car->x, car->y, car->z, car->yaw, r.view);
  }
  camera = Camera{c.x, c.y, c.z, c.yaw, c.pitch, 0.0};
}

int run_polyscene(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  std::string error;
  bool help = false;
  const std::optional<SceneRequest> parsed = parse_scene_request(args, &error, &help);
  if (help) {
    std::fputs(kPolysceneUsage, out);
    return 0;
  }
  if (!parsed) {
    std::fprintf(err, "polyscene: %s (try --help)\n", error.c_str());
    return 1;
  }
  const SceneRequest& r = *parsed;
  if (!std::filesystem::is_directory(r.race_directory)) {
    std::fprintf(err, "polyscene: %s: no such race directory\n", r.race_directory.c_str());
    return 1;
  }
  const RaceSceneLoad scene = load_race_scene(r.race_directory, r.libraries);
  bool failed = false;
  if (!scene.problem.empty()) {
    std::fprintf(err, "polyscene: %s\n", scene.problem.c_str());
    failed = true;
  }
  for (const std::string& file : scene.missing_car_shapes) {
    std::fprintf(err, "polyscene: car shape did not load: %s\n", file.c_str());
    failed = true;
  }
  if (r.follow != 0 && r.follow > player_count) {
    std::fprintf(err, "polyscene: no player %d (the race has %d)\n", r.follow, player_count);
    failed = true;
  }
  if (failed) return 1;

  load_materials();
  render_width = r.width;
  render_height = r.height;
  if (open_display(r.width, r.height, 32, 1, true) != 0) {
    std::fprintf(err, "polyscene: cannot create a %d x %d picture\n", r.width, r.height);
    return 1;
  }
  // The scene is drawn straight onto the display page, under the panel, as a
  // viewer's screen shows it.
  target_image = display_page();
  view_mode = static_cast<int8_t>(r.follow != 0 ? r.view : 0);
  followed_player = r.follow != 0 ? r.follow : 1;

  const bool progress = r.range && ::isatty(fileno(err));
  const auto start = std::chrono::steady_clock::now();
  const int64_t total = static_cast<int64_t>(r.last_frame) - r.first_frame + 1;
  int status = 0;
  for (int64_t f = r.first_frame; f <= r.last_frame; ++f) {
    replay_frame = static_cast<int32_t>(f);
    place_cars_at_frame();
    place_scene_camera(r);
    render_frame();
    if (r.panel) draw_replay_panel();
    const std::string name = r.range ? frame_file_name(r.output, static_cast<int32_t>(f)) : r.output;
    tga_save(name, target_image);
    if (tga_status.code != 0) {
      std::fprintf(err, "%spolyscene: %s: %s\n", progress ? "\n" : "", name.c_str(), tga_status.message.c_str());
      status = 1;
      break;
    }
    if (progress) {
      const int64_t done = f - r.first_frame + 1;
      const double elapsed = seconds_since(start);
      std::fprintf(err, "\rframe %lld/%lld  %.1f fps", static_cast<long long>(done), static_cast<long long>(total),
                   elapsed > 0 ? done / elapsed : 0.0);
      std::fflush(err);
    }
  }
  if (progress) std::fputc('\n', err);
  target_image = nullptr;
  close_display();
  return status;
}
