// The arguments of the commands: the input split at NUL bytes into an
// argument list, read by polysnap's parser and the race commands' one
// (scenedump, polyscene and polyview), and by the same parser without race
// words, as the web page reads its address.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "driver/command_line.h"
#include "driver/polyscene.h"
#include "driver/polyview.h"
#include "driver/scenedump.h"
#include "track/race.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  std::vector<std::string> args(1);
  // The bytes "a", NUL, "b" give two arguments. There is at least one, if only an empty one, and
  // reading stops when a 17th is begun, so the rest of the input is dropped.
  for (size_t k = 0; k < size && args.size() <= 16; ++k) {
    if (data[k] == 0) {
      args.emplace_back();
    } else {
      args.back() += static_cast<char>(data[k]);
    }
  }

  // The answer is not used; the call only has to survive any text.
  is_help_request(join_arguments(args));
  const RenderRequest r = parse_request(args);
  // This parser returns a request for whatever it is given, so these checks hold without a
  // condition.
  check(r.width != 0 && r.height != 0);
  check(r.paint_job != 0 && r.paint_job <= 16);
  check(r.output_name.size() >= 3 && r.output_name.compare(r.output_name.size() - 3, 3, "tga") == 0);

  std::string error;
  RaceOptions dump;
  if (parse_race_arguments(kSceneDumpCommand, args, &dump, &error) == ParseOutcome::run)
    check(dump.own.empty() && dump.libraries.size() < args.size());

  bool help = false;
  const std::optional<ViewRequest> view = parse_view_request(args, &error, &help);
  if (view) {
    check(view->speed >= kSlowestSpeed && view->speed <= kFastestSpeed);
    check(view->race.frame >= 0 && !view->race.libraries.empty());
    check(view->race.follow >= 0 && view->race.follow <= kMaxPlayers);
    check(!view->race.free_camera || view->race.follow == 0);
  } else {
    // No request must come with an explanation: help was asked for, the version was asked for, or
    // there is an error text.
    check(help || !error.empty() || asks_for_version(kPolyviewCommand, args));
  }

  // Text left by the parser before would let the check for a reason pass wrongly.
  error.clear();
  RaceOptions page;
  const ParseOutcome asked = parse_race_view_arguments(kPageCommand, args, &page, &error);
  if (asked == ParseOutcome::run) {
    // The page's parser must accept neither a race directory nor libraries.
    check(page.race_directory.empty() && page.libraries.empty());
    check(page.width >= 1 && page.height >= 1 && page.frame >= 0);
    check(page.follow >= 0 && page.follow <= kMaxPlayers);
    // Following a car and the free camera exclude each other.
    check(!page.free_camera || page.follow == 0);
  } else if (asked == ParseOutcome::error) {
    check(!error.empty());
  }

  help = false;
  error.clear();
  const std::optional<SceneRequest> scene = parse_scene_request(args, &error, &help);
  if (!scene) {
    check(help || !error.empty() || asks_for_version(kPolysceneCommand, args));
    return 0;
  }
  const RaceOptions& s = scene->race;
  check(s.width >= 1 && s.height >= 1);
  check(s.frame >= 0 && s.frame <= scene->last_frame);
  check(s.follow >= 0 && s.follow <= kMaxPlayers);
  check(s.view == 1 || s.view == 3);
  check(!s.libraries.empty() && !s.output.empty());
  const std::string first = frame_file_name(s.output, s.frame);
  const std::string last = frame_file_name(s.output, scene->last_frame);
  // Several frames need several names, or each picture would overwrite the one before.
  check(s.frame == scene->last_frame || first != last);
  return 0;
}
