#include "driver/scenedump.h"

#include <cerrno>
#include <cstring>

#include "track/race.h"
#include "track/scene_dump.h"

namespace {

constexpr const char* kSceneDumpUsage =
    "Usage: scenedump [options] <race_directory> [library_archive...]\n"
    "\n"
    "Lists what the loaders make of a race: the library archives in the order\n"
    "given, then the race directory, with the cars placed at a replay frame.\n"
    "One record a line: counts, shapes, objects, cars, players. \"stxlat.cfg\"\n"
    "and the car shape files are read from the current directory, or --data.\n"
    "A car shape that does not load is a warning: the listing shows the rest.\n"
    "\n"
    "Options:\n"
    "  --frame N                replay frame to place the cars at (default 0); a\n"
    "                           frame past the race's end, or a negative one, is\n"
    "                           read as the loader reads it, not refused\n"
    "  --data DIR               read stxlat.cfg and the car shapes from DIR\n"
    "  -h, --help               show this text\n"
    "  --version                show the version\n";

}  // namespace

// A listing shows what loaded, whatever failed to.
const RaceCommand kSceneDumpCommand{.program = "scenedump",
                                    .usage = kSceneDumpUsage,
                                    .frames = FrameRange::any,
                                    .takes_picture_options = false,
                                    .needs_a_library = false,
                                    .car_shapes_must_load = false,
                                    .own_options = {},
                                    .own_flags = {},
                                    .follows_player_one = false};

int run_scenedump(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  RaceOptions options;
  std::string error;
  const ParseOutcome parsed = parse_race_arguments(kSceneDumpCommand, args, &options, &error);
  if (const int status = finish_parse(kSceneDumpCommand, parsed, error, out, err); status >= 0) return status;
  // The listing shows no material.
  if (!options.materials.empty()) return usage_error(kSceneDumpCommand, "scenedump reads no material table", err);
  if (!check_race_directory(kSceneDumpCommand, options.race_directory, err)) return 1;

  // A load problem still lists what did load: that is what the user came for.
  std::vector<std::string> warnings;
  const bool loaded = load_race_command_scene(kSceneDumpCommand, options, err, &warnings);
  replay_frame = options.frame;
  place_cars_at_frame();
  write_scene_dump(out);
  // A listing cut short by a full disk or a closed pipe is no listing.
  errno = 0;
  if (std::fflush(out) != 0 || std::ferror(out) != 0) {
    std::fprintf(err, "scenedump: cannot write the listing: %s\n", errno != 0 ? std::strerror(errno) : "write error");
    return 1;
  }
  // A failed load is told in one line; what merely warns is not added to it.
  if (loaded) print_warnings(kSceneDumpCommand, warnings, err);
  return loaded ? 0 : 1;
}
