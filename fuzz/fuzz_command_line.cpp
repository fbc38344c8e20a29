// The arguments of both commands: the input split at NUL bytes into an
// argument list, read by polysnap's and by polyscene's parser.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "driver/command_line.h"
#include "driver/polyscene.h"
#include "track/race.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  std::vector<std::string> args(1);
  for (size_t k = 0; k < size && args.size() <= 16; ++k) {
    if (data[k] == 0) {
      args.emplace_back();
    } else {
      args.back() += static_cast<char>(data[k]);
    }
  }

  is_help_request(join_arguments(args));
  const RenderRequest r = parse_request(args);
  check(r.width != 0 && r.height != 0);
  check(r.paint_job != 0 && r.paint_job <= 16);
  check(r.output_name.size() >= 3 && r.output_name.compare(r.output_name.size() - 3, 3, "tga") == 0);

  std::string error;
  bool help = false;
  const std::optional<SceneRequest> scene = parse_scene_request(args, &error, &help);
  if (!scene) {
    check(help || !error.empty());
    return 0;
  }
  check(scene->width >= 1 && scene->height >= 1);
  check(scene->first_frame >= 0 && scene->first_frame <= scene->last_frame);
  check(scene->follow >= 0 && scene->follow <= kMaxPlayers);
  check(scene->view == 1 || scene->view == 3);
  check(!scene->libraries.empty() && !scene->output.empty());
  const std::string first = frame_file_name(scene->output, scene->first_frame);
  const std::string last = frame_file_name(scene->output, scene->last_frame);
  check(scene->first_frame == scene->last_frame || first != last);
  return 0;
}
