/*
 * Holds what the race commands share before they draw: argument parsing, scene loading and the
 * wording of errors and warnings. A RaceCommand describes what one command accepts, and
 * parse_words walks the arguments by that description, filling RaceOptions and leaving the
 * command's own options for it to read. start_race_command then checks the directory and loads the
 * scene; only after that can the frame and the followed player be compared with the race, since
 * those limits are globals set by the load. Problems stop a command, while warnings are collected
 * for the caller to print.
 */
#include "driver/race_command.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "base/path_text.h"
#include "base/text_escape.h"
#include "driver/command_top.h"
#include "driver/render_job.h"
#include "driver/version.h"
#include "geometry/camera.h"
#include "geometry/frame.h"
#include "platform/files.h"
#include "platform/output_file.h"
#include "raster/display.h"
#include "raster/surface.h"
#include "scene/materials.h"
#include "scene/scene_store.h"
#include "track/race.h"
#include "track/race_scene.h"
#include "track/track.h"
#include "view/engine_state.h"
#include "view/replay_panel.h"
#include "view/viewer.h"

namespace {

// The whole text has to be one decimal number: 12x, a leading + or space, and an empty text all
// fail.
bool parse_int(std::string_view text, int64_t* value) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, *value);
  return ec == std::errc() && ptr == end && !text.empty();
}

// strtod also reads inf and nan, and turns 1e999 into infinity; the finite test refuses them.
// *value may be written even when the result is false.
bool parse_double(const std::string& text, double* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  *value = std::strtod(text.c_str(), &end);
  return end == text.c_str() + text.size() && std::isfinite(*value);
}

// Splits at the first x, so 640x480 gives 640 and 480, and 640x fails on its empty second half.
// Width and height are written only when both are good.
bool parse_size(std::string_view text, int16_t* width, int16_t* height) {
  const size_t x = text.find('x');
  int64_t w = 0;
  int64_t h = 0;
  if (x == std::string_view::npos || !parse_int(text.substr(0, x), &w) || !parse_int(text.substr(x + 1), &h))
    return false;
  if (w < 1 || h < 1 || w > INT16_MAX || h > INT16_MAX) return false;
  *width = static_cast<int16_t>(w);
  *height = static_cast<int16_t>(h);
  return true;
}

bool parse_camera(const std::string& text, SceneCamera* camera_out) {
  double v[5];
  size_t start = 0;
  // Wants exactly four commas: one has to follow each of the first four numbers and none the
  // fifth. With 1,2,3,4 the search finds no comma at i = 3 and fails; with a sixth number it finds
  // one at i = 4 and fails.
  for (int i = 0; i < 5; ++i) {
    const size_t comma = text.find(',', start);
    const bool last = i == 4;
    if (last != (comma == std::string::npos)) return false;
    const std::string part = text.substr(start, last ? std::string::npos : comma - start);
    if (!parse_double(part, &v[i])) return false;
    // After the fifth number this wraps round to 0, but the loop ends there and start is not used
    // again.
    start = comma + 1;
  }
  *camera_out = SceneCamera{v[0], v[1], v[2], v[3], v[4]};
  return true;
}

// RRGGBB in hex, either case, with an optional leading '#'.
bool parse_background(std::string_view text, uint32_t* colour) {
  if (!text.empty() && text[0] == '#') text.remove_prefix(1);
  uint32_t rgb = 0;
  // Six digits exactly, and all have to be hex, so 0x12AB stops at its x and fails. The top byte
  // is then set to FF: 87CEEB becomes 0xFF87CEEB.
  if (text.size() != 6) return false;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + 6, rgb, 16);
  if (ec != std::errc() || ptr != text.data() + 6) return false;
  *colour = 0xFF000000u | rgb;
  return true;
}

bool listed(std::span<const char* const> names, const std::string& name) {
  return std::any_of(names.begin(), names.end(), [&](const char* n) { return name == n; });
}

bool is_help(const std::string& a) { return a == "-h" || a == "--help"; }

// The options every race command takes a value for.
bool takes_input_value(const std::string& a) { return a == "--frame" || a == "--data" || a == "--materials"; }

// no means the name is not one of these options; failed means it is, with the reason already in
// *error.
enum class Taken { yes, no, failed };

// The picture options every drawing command shares.
Taken picture_option(const std::string& a, const std::string& v, RaceOptions* r, bool* view_given,
                     std::string* error) {
  if (a == "-o" || a == "--output") {
    if (v.empty()) {
      *error = "empty output name";
      return Taken::failed;
    }
    r->output = v;
  } else if (a == "--size") {
    if (!parse_size(v, &r->width, &r->height)) {
      *error = "bad size (want WxH, 1 to 32767 each): " + cut_quoted_text(v);
      return Taken::failed;
    }
  } else if (a == "--camera") {
    SceneCamera c{};
    if (!parse_camera(v, &c)) {
      *error = "bad camera (want X,Y,Z,YAW,PITCH): " + cut_quoted_text(v);
      return Taken::failed;
    }
    r->free_camera = c;
  } else if (a == "--follow") {
    int64_t p = 0;
    // Players count from 1, because a follow of 0 stands for nobody followed. The race is not
    // loaded yet, so only the general limit can be tested here; missing_player_problem compares
    // with the race's own count later.
    if (!parse_int(v, &p) || p < 1 || p > kMaxPlayers) {
      *error = "bad player number: " + cut_quoted_text(v);
      return Taken::failed;
    }
    r->follow = static_cast<int16_t>(p);
  } else if (a == "--view") {
    if (v != "1" && v != "3") {
      *error = "bad view (want 1 or 3): " + cut_quoted_text(v);
      return Taken::failed;
    }
    r->view = static_cast<int8_t>(v[0] - '0');
    *view_given = true;
  } else if (a == "--background") {
    if (!parse_background(v, &r->background)) {
      *error = "bad background (want RRGGBB in hex, such as 87CEEB): " + cut_quoted_text(v);
      return Taken::failed;
    }
    // Kept beside the colour, so that a chosen background can be told from the default even when
    // both are the same colour.
    r->background_given = true;
  } else {
    return Taken::no;
  }
  return Taken::yes;
}

// Has to name the options picture_option handles: one listed here without a branch there would
// come back as Taken::no, which parse_words passes over in silence.
bool takes_picture_value(const std::string& a) {
  return a == "-o" || a == "--output" || a == "--size" || a == "--camera" || a == "--follow" || a == "--view" ||
         a == "--background";
}

// Whether the option takes the next argument as its value.
bool takes_value(const RaceCommand& command, const std::string& a) {
  return takes_input_value(a) || listed(command.own_options, a) ||
         (command.takes_picture_options && takes_picture_value(a));
}

// -h or --help (or --version) where an option can stand, before "--": an
// option's value is a value ("-o -h" names a picture), whatever it looks like.
bool asks_for(const RaceCommand& command, const std::vector<std::string>& args, bool (*asked)(const std::string&)) {
  // Plain words and unknown options are stepped over, so help is found after the race directory or
  // a misspelt option too.
  for (size_t i = 0; i < args.size() && args[i] != "--"; ++i) {
    if (asked(args[i])) return true;
    if (takes_value(command, args[i])) ++i;
  }
  return false;
}

bool is_version(const std::string& a) { return a == "--version"; }

}  // namespace

bool parse_frame_number(std::string_view text, FrameRange range, int32_t* frame, std::string* error) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  bool ok = i < text.size();
  int64_t value = 0;
  for (; ok && i < text.size(); ++i) {
    ok = text[i] >= '0' && text[i] <= '9';
    value = value * 10 + (text[i] - '0');
    // Lets the digits reach 2147483648, one past the largest frame, so that -2147483648 can still
    // be read; the range test after the sign refuses the positive one. Stopping at the first
    // excess also keeps the 64-bit value from overflowing.
    ok = ok && value <= INT32_MAX + int64_t{1};
  }
  if (negative) value = -value;
  ok = ok && value >= INT32_MIN && value <= INT32_MAX;
  // Only a number that is well formed gets this message; a lone - or -2147483649 falls to the next
  // one. -0 is 0 and passes.
  if (ok && range == FrameRange::from_zero && value < 0) {
    *error = "frame number below 0: " + cut_quoted_text(text);
    return false;
  }
  if (!ok) {
    *error = "bad frame number (want a whole number within 32 bits): " + cut_quoted_text(text);
    return false;
  }
  *frame = static_cast<int32_t>(value);
  return true;
}

// Takes digits, then perhaps a point with at least one digit after it: 2 and 0.5 pass, while .5,
// 2., +2 and 1e1 fail, though strtod alone would read them. A speed out of range has already been
// stored in *speed when false is returned.
bool parse_replay_speed(const std::string& text, double* speed, std::string* error) {
  size_t i = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  bool ok = i > 0;
  if (ok && i < text.size() && text[i] == '.') {
    const size_t fraction = ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    ok = i > fraction;
  }
  ok = ok && i == text.size();
  if (ok) *speed = std::strtod(text.c_str(), nullptr);
  if (!ok || *speed < kSlowestSpeed || *speed > kFastestSpeed) {
    *error = "bad speed (want 0.25 to 8, such as 2 or 0.5): " + cut_quoted_text(text);
    return false;
  }
  return true;
}

namespace {

// With race_in_words, the words that are no option name the race directory
// and the libraries; without, there must be none.
ParseOutcome parse_words(const RaceCommand& command, const std::vector<std::string>& args, bool race_in_words,
                         RaceOptions* options, std::string* error) {
  // Help wins over any mistake in the other arguments, and over --version.
  if (asks_for(command, args, is_help)) return ParseOutcome::help;
  if (race_in_words && asks_for_version(command, args)) return ParseOutcome::version;

  RaceOptions& r = *options;
  std::vector<std::string> positional;
  bool view_given = false;
  bool options_over = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // A lone - and an empty word count as plain words, as does everything after --.
    if (options_over || a.size() < 2 || a[0] != '-') {
      positional.push_back(a);
      continue;
    }
    if (a == "--") {
      options_over = true;
      continue;
    }
    const bool picture = command.takes_picture_options && (takes_picture_value(a) || a == "--no-panel");
    const bool needs_value = takes_value(command, a);
    if (!(needs_value || picture || listed(command.own_flags, a))) {
      *error = "unknown option: " + cut_quoted_text(a);
      return ParseOutcome::error;
    }
    std::string v;
    if (needs_value) {
      if (i + 1 >= args.size()) {
        *error = "option " + cut_quoted_text(a) + " needs a value";
        return ParseOutcome::error;
      }
      // Taken whatever it looks like, so --frame -5 hands -5 to the frame parser instead of
      // reporting an unknown option.
      v = args[++i];
    }
    if (a == "--frame") {
      if (!parse_frame_number(v, command.frames, &r.frame, error)) return ParseOutcome::error;
      r.frame_given = true;
    } else if (a == "--data" || a == "--materials") {
      if (v.empty()) {
        *error = "empty name for " + a;
        return ParseOutcome::error;
      }
      (a == "--data" ? r.data_directory : r.materials) = v;
    } else if (a == "--no-panel") {
      // Handled before the picture branch, as picture_option does not know this name.
      r.panel = false;
    } else if (picture) {
      if (picture_option(a, v, &r, &view_given, error) == Taken::failed) return ParseOutcome::error;
    } else {
      // Kept in the order given, with an empty value for a flag; the command reads them itself.
      r.own.push_back(OwnOption{a, v});
    }
  }
  if (!race_in_words && !positional.empty()) {
    *error = "not an option: " + cut_quoted_text(positional[0]);
    return ParseOutcome::error;
  }
  if (race_in_words && positional.empty()) {
    *error = "no race directory given";
    return ParseOutcome::error;
  }
  if (race_in_words && command.needs_a_library && positional.size() < 2) {
    *error = "no library archive given";
    return ParseOutcome::error;
  }
  // Tested after the loop, so the order of the two options does not matter.
  if (r.follow != 0 && r.free_camera) {
    *error = "--camera and --follow exclude each other";
    return ParseOutcome::error;
  }
  // Comes before the --view test: --view 3 alone then follows player 1 in a command with this
  // default and is refused in one without. Beside --camera nobody is followed, so --view is
  // refused there too.
  if (command.follows_player_one && r.follow == 0 && !r.free_camera) r.follow = 1;
  if (view_given && r.follow == 0) {
    *error = "--view needs --follow";
    return ParseOutcome::error;
  }
  if (race_in_words) {
    r.race_directory = positional[0];
    r.libraries.assign(positional.begin() + 1, positional.end());
  }
  return ParseOutcome::run;
}

}  // namespace

namespace {

constexpr const char* kPageFlags[] = {"--paused", "--free-view", "--no-overlay"};

}  // namespace

const RaceCommand kPageCommand{.program = "page",
                               .usage = "",
                               .frames = FrameRange::from_zero,
                               .takes_picture_options = true,
                               .needs_a_library = true,
                               .car_shapes_must_load = true,
                               .own_options = {},
                               .own_flags = kPageFlags,
                               .follows_player_one = true};

bool asks_for_version(const RaceCommand& command, const std::vector<std::string>& args) {
  return !asks_for(command, args, is_help) && asks_for(command, args, is_version);
}

ParseOutcome parse_race_arguments(const RaceCommand& command, const std::vector<std::string>& args,
                                  RaceOptions* options, std::string* error) {
  return parse_words(command, args, true, options, error);
}

ParseOutcome parse_race_view_arguments(const RaceCommand& command, const std::vector<std::string>& args,
                                       RaceOptions* options, std::string* error) {
  return parse_words(command, args, false, options, error);
}

const char* const kCameraHelp =
    "\n"
    "Cameras (--camera X,Y,Z,YAW,PITCH):\n"
    "  X, Y, Z in scene units: a track cell is 2 units, the track 60 by 60 from\n"
    "  (0, 0); Z is the height. YAW and PITCH in radians: yaw 0 looks along +Y\n"
    "  (north), a negative yaw turns towards +X; a negative pitch looks down.\n"
    "  Two that show the whole track:\n"
    "    --camera 29,-30,40,0,-0.6          from the south, looking north over it\n"
    "    --camera 29,29,110,0,-1.5707       straight down from above its middle\n";

int usage_error(const RaceCommand& command, const std::string& reason, std::FILE* err) {
  std::fprintf(err, "%s: %s (try --help)\n", command.program, reason.c_str());
  return 1;
}

// Gives the exit status of an outcome that ends the command, or -1 for run, when the caller has to
// go on.
int finish_parse(const RaceCommand& command, ParseOutcome outcome, const std::string& error, std::FILE* out,
                 std::FILE* err) {
  switch (outcome) {
    case ParseOutcome::help:
      std::fputs(command.usage, out);
      if (command.takes_picture_options) std::fputs(kCameraHelp, out);
      return 0;
    case ParseOutcome::error:
      return usage_error(command, error, err);
    case ParseOutcome::version:
      std::fprintf(out, "%s\n", version_line(command.program).c_str());
      return 0;
    case ParseOutcome::run:
      break;
  }
  return -1;
}

bool check_race_directory(const RaceCommand& command, const std::string& directory, std::FILE* err) {
  if (directory_exists(directory)) return true;
  std::fprintf(err, "%s: %s: no such race directory\n", command.program, cut_quoted_text(directory).c_str());
  return false;
}

bool check_numbered_output(const RaceCommand& command, const std::string& output, std::FILE* err) {
  if (!is_stream_output(output)) return true;
  usage_error(command, "numbered pictures need a file name, not a stream: " + cut_quoted_text(output), err);
  return false;
}

std::string frame_file_name(const std::string& output, int32_t frame) {
  // Pads to five digits and grows past them: race.png gives race_00007.png for frame 7 and
  // race_123456.png for frame 123456. A name without an extension gets the number at its end.
  char number[16];
  std::snprintf(number, sizeof number, "_%05d", frame);
  const size_t dot = extension_dot(output);
  if (dot == std::string::npos) return output + number;
  return output.substr(0, dot) + number + output.substr(dot);
}

namespace {

// What loads but not as the user may think: a missing "stxlat.cfg", and a
// paint job a car does not hold.
void add_scene_warnings(std::vector<std::string>* warnings) {
  if (find_named_file(data_file_path(kTileTranslationFile), LinkRule::followed).empty())
    warnings->push_back(std::string("no ") + kTileTranslationFile + " in " + shown_directory(data_directory) +
                        ": the track's tiles make no objects");
  // Players are numbered from 1. One whose car has no shape file is skipped, as there are no paint
  // jobs to count.
  for (int k = 1; k <= player_count; ++k) {
    const std::string path = car_shape_path(players[k].car_code);
    if (path.empty()) continue;
    if (std::string beyond = paint_job_warning(players[k].paint_job, car_paint_job_count(path)); !beyond.empty())
      warnings->push_back("player " + std::to_string(k) + ": " + beyond);
  }
}

}  // namespace

// Gathers the problems instead of stopping at the first, so the user sees them together. An empty
// result means nothing stands in the way; warnings may be null, and then they are dropped.
std::vector<std::string> load_race_command_scene_problems(const RaceCommand& command, const RaceOptions& options,
                                                          std::vector<std::string>* warnings) {
  // A race is a job of its own: nothing an earlier job left is read.
  reset_engine_state();
  const RaceSceneLoad scene = load_race_scene(options.race_directory, options.libraries, options.data_directory);
  std::vector<std::string> problems;
  if (!scene.problem.empty()) problems.push_back(scene.problem);
  for (const CarShapeFailure& failure : scene.missing_car_shapes) {
    std::string text = "car shape did not load: " + car_shape_failure_text(failure);
    if (command.car_shapes_must_load) {
      problems.push_back(std::move(text));
    } else if (warnings != nullptr) {
      warnings->push_back(std::move(text));
    }
  }
  // After the load, because it reads the players the load has set up.
  if (warnings != nullptr) add_scene_warnings(warnings);
  if (command.takes_picture_options) {
    if (std::string missing = missing_player_problem(options.follow); !missing.empty())
      problems.push_back(std::move(missing));
  }
  return problems;
}

std::string missing_player_problem(int16_t follow) {
  if (follow <= player_count) return "";
  return "no player " + std::to_string(follow) + " (the race has " + std::to_string(player_count) + ")";
}

bool load_race_command_scene(const RaceCommand& command, const RaceOptions& options, std::FILE* err,
                             std::vector<std::string>* warnings) {
  const std::vector<std::string> problems = load_race_command_scene_problems(command, options, warnings);
  for (const std::string& problem : problems) std::fprintf(err, "%s: %s\n", command.program, problem.c_str());
  return problems.empty();
}

// A missing table is no error and the command goes on. Unlike the scene loader, this needs a
// warnings list that is not null.
void load_race_materials(const RaceOptions& options, std::vector<std::string>* warnings) {
  if (!load_materials(material_file_path(options.materials, options.data_directory)))
    warnings->push_back(missing_materials_warning(options.materials, options.data_directory));
}

std::string frame_past_end_problem(int32_t frame) {
  // The last frame itself is allowed; replay_last_frame holds only once the race is loaded.
  if (frame <= replay_last_frame) return "";
  return "frame " + std::to_string(frame) + " is after the race's last frame " + std::to_string(replay_last_frame);
}

// The RememberedInputs argument is not read; asking for it makes a caller have one before the
// inputs are opened here. The directory is checked first, then the scene is loaded, and the
// materials come last, once nothing can refuse the race any more.
bool start_race_command(const RaceCommand& command, const RaceOptions& options, const RememberedInputs&,
                        std::FILE* err, std::vector<std::string>* warnings) {
  if (!check_race_directory(command, options.race_directory, err)) return false;
  if (!load_race_command_scene(command, options, err, warnings)) return false;
  // A default frame is not refused, since only one the user gave is tested.
  if (std::string past = frame_past_end_problem(options.frame); options.frame_given && !past.empty()) {
    std::fprintf(err, "%s: %s\n", command.program, past.c_str());
    return false;
  }
  load_race_materials(options, warnings);
  return true;
}

void print_warnings(const RaceCommand& command, const std::vector<std::string>& warnings, std::FILE* err) {
  for (const std::string& warning : warnings) print_warning(err, command.program, warning);
}
