#include "driver/polyscene.h"

#include <unistd.h>

#include <chrono>

#include "base/path_text.h"
#include "image/tga.h"
#include "platform/input_file.h"
#include "platform/output_file.h"
#include "raster/surface.h"
#include "scene/materials.h"
#include "scene/scene_store.h"
#include "track/race.h"

namespace {

constexpr const char* kPolysceneUsage =
    "Usage: polyscene [options] <race_directory> <library_archive>...\n"
    "\n"
    "Renders a race scene at one replay frame into a TGA picture, with the\n"
    "replay panel drawn over it. Libraries are loaded in the order given; the\n"
    "track's shape numbers count across them. \"stxlat.cfg\", \"defmat.txt\" and\n"
    "the car shape files are read from the current directory, or --data.\n"
    "\n"
    "Options:\n"
    "  -o, --output NAME        picture to write (default scene.tga); with --frames\n"
    "                           each frame goes to NAME with _<frame> before the\n"
    "                           extension, e.g. scene_00012.tga; \"-\", a device\n"
    "                           or a FIFO is written as a stream (not with --frames)\n"
    "  --frame N                replay frame to show (default 0; not past the end)\n"
    "  --frames A:B             every frame from A to B, one picture each; B is cut\n"
    "                           at the race's last frame, and A: runs to it\n"
    "  --size WxH               picture size in pixels (default 640x480)\n"
    "  --camera X,Y,Z,YAW,PITCH free camera (default: south-west of the track, looking\n"
    "                           north-east; see Cameras)\n"
    "  --follow P               camera behind and above player P's car\n"
    "  --view 1|3               following view: 1 close behind (default), 3 high behind\n"
    "  --no-panel               leave the replay panel out\n"
    "  --data DIR               read stxlat.cfg, defmat.txt and the car shapes from DIR\n"
    "  --materials FILE         material table (default defmat.txt, as above)\n"
    "  -h, --help               show this text\n"
    "  --version                show the version\n";

constexpr const char* kOwnOptions[] = {"--frames"};

}  // namespace

const RaceCommand kPolysceneCommand{.program = "polyscene",
                                    .usage = kPolysceneUsage,
                                    .frames = FrameRange::from_zero,
                                    .takes_picture_options = true,
                                    .needs_a_library = true,
                                    .car_shapes_must_load = true,
                                    .own_options = kOwnOptions,
                                    .own_flags = {},
                                    .follows_player_one = false};

std::optional<SceneRequest> parse_scene_request(const std::vector<std::string>& args, std::string* error, bool* help) {
  SceneRequest r{};
  const ParseOutcome outcome = parse_race_arguments(kPolysceneCommand, args, &r.race, error);
  *help = outcome == ParseOutcome::help;
  if (outcome != ParseOutcome::run) return std::nullopt;
  r.last_frame = r.race.frame;
  for (const OwnOption& own : r.race.own) {
    // --frames is polyscene's only own option.
    const std::string& v = own.value;
    const size_t colon = v.find(':');
    std::string ignored;
    // "A:" runs to the race's last frame.
    r.to_last_frame = colon != std::string::npos && colon + 1 == v.size();
    if (r.to_last_frame) r.last_frame = INT32_MAX;
    if (colon == std::string::npos ||
        !parse_frame_number(std::string_view(v).substr(0, colon), FrameRange::from_zero, &r.race.frame, &ignored) ||
        (!r.to_last_frame &&
         !parse_frame_number(std::string_view(v).substr(colon + 1), FrameRange::from_zero, &r.last_frame, &ignored)) ||
        r.last_frame < r.race.frame) {
      *error = "bad frame range (want A:B with 0 <= A <= B, or A:): " + v;
      return std::nullopt;
    }
    r.range = true;
  }
  if (r.range && r.race.frame_given) {
    *error = "--frame and --frames exclude each other";
    return std::nullopt;
  }
  return r;
}

std::string frame_file_name(const std::string& output, int32_t frame) {
  char number[16];
  std::snprintf(number, sizeof number, "_%05d", frame);
  const size_t dot = extension_dot(output);
  if (dot == std::string::npos) return output + number;
  return output.substr(0, dot) + number + output.substr(dot);
}

namespace {

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A range past the race's end would write pictures until the disk is full.
bool cut_range_at_last_frame(SceneRequest& request, std::FILE* err) {
  const int32_t last = replay_last_frame;
  if (request.race.frame > last) {
    std::fprintf(err, "polyscene: frame range starts at %d, after the race's last frame %d\n", request.race.frame,
                 last);
    return false;
  }
  if (request.last_frame > last) {
    if (!request.to_last_frame) {
      std::fprintf(err, "polyscene: frame range cut at the race's last frame %d\n", last);
    }
    request.last_frame = last;
  }
  return true;
}

}  // namespace

int run_polyscene(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  std::string error;
  bool help = false;
  if (asks_for_version(kPolysceneCommand, args))
    return finish_parse(kPolysceneCommand, ParseOutcome::version, error, out, err);
  const std::optional<SceneRequest> parsed = parse_scene_request(args, &error, &help);
  if (help) return finish_parse(kPolysceneCommand, ParseOutcome::help, error, out, err);
  if (!parsed) return usage_error(kPolysceneCommand, error, err);
  SceneRequest request = *parsed;
  const RaceOptions& r = request.race;
  if (request.range && !check_numbered_output(kPolysceneCommand, r.output, err)) return 1;
  const RememberedInputs inputs;
  std::vector<std::string> warnings;
  if (!start_race_command(kPolysceneCommand, r, inputs, err, &warnings)) return 1;

  if (request.range && !cut_range_at_last_frame(request, err)) return 1;
  // Every input is open by now: no picture is written unless none of them
  // would be replaced.
  for (int64_t f = r.frame; f <= request.last_frame; ++f) {
    const std::string name = request.range ? frame_file_name(r.output, static_cast<int32_t>(f)) : r.output;
    if (const OutputProblem refused = check_output(name); refused != OutputProblem::none) {
      std::fprintf(err, "polyscene: %s: %s\n", name.c_str(), output_refusal_text(name, refused).c_str());
      return 1;
    }
  }

  // The scene is drawn straight onto the display page, under the panel, as a
  // viewer's screen shows it.
  if (!open_view_page(r.width, r.height)) {
    std::fprintf(err, "polyscene: cannot create a %d x %d picture\n", r.width, r.height);
    return 1;
  }
  set_panel_view(r);

  const bool progress = request.range && ::isatty(fileno(err));
  const auto start = std::chrono::steady_clock::now();
  const int64_t total = static_cast<int64_t>(request.last_frame) - r.frame + 1;
  int status = 0;
  for (int64_t f = r.frame; f <= request.last_frame; ++f) {
    draw_view(static_cast<int32_t>(f), r);
    const std::string name = request.range ? frame_file_name(r.output, static_cast<int32_t>(f)) : r.output;
    tga_save(name, target_image);
    if (tga_status.code != 0) {
      std::fprintf(err, "%spolyscene: %s: %s\n", progress ? "\n" : "", name.c_str(), tga_failure_text(name).c_str());
      status = 1;
      break;
    }
    if (progress) {
      const int64_t done = f - r.frame + 1;
      const double elapsed = seconds_since(start);
      std::fprintf(err, "\rframe %lld/%lld  %.1f fps", static_cast<long long>(done), static_cast<long long>(total),
                   elapsed > 0 ? done / elapsed : 0.0);
      std::fflush(err);
    }
  }
  if (progress) std::fputc('\n', err);
  close_display();
  if (status == 0) print_warnings(kPolysceneCommand, warnings, err);
  return status;
}
