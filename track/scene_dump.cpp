#include "track/scene_dump.h"

#include "track/race_scene.h"

#include <cstdint>
#include <string_view>

#include "platform/files.h"
#include "scene/scene_store.h"
#include "track/race.h"
#include "track/shape_library.h"

namespace {

// Names are printed as stored, NUL bytes included; an empty one as "-".
void put_field(std::FILE* out, std::string_view text) {
  std::fputc(' ', out);
  if (text.empty()) {
    std::fputc('-', out);
  } else {
    std::fwrite(text.data(), 1, text.size(), out);
  }
}

void put_double(std::FILE* out, double value) { std::fprintf(out, " %.17g", value); }

// A whole decimal number in the range of the frame index, nothing else.
bool parse_frame(const std::string& text, int32_t& frame) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  if (i == text.size()) return false;
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
    if (value > INT32_MAX + int64_t{1}) return false;
  }
  if (negative) value = -value;
  if (value < INT32_MIN || value > INT32_MAX) return false;
  frame = static_cast<int32_t>(value);
  return true;
}

}  // namespace

void write_scene_dump(std::FILE* out) {
  std::fprintf(out, "counts %d %d %d %d %d %d %d\n", shape_count, vertex_count, primitive_count, object_count,
               car_count, player_count, replay_last_frame);
  for (int i = 1; i <= shape_count; ++i) {
    const ShapeEntry& s = shapes[i];
    std::fprintf(out, "shape %d %d %d %d %d", i, s.first_vertex, s.num_vertices, s.first_primitive,
                 s.num_primitives);
    put_double(out, s.centre_height);
    std::fputc('\n', out);
  }
  for (int i = 1; i <= object_count; ++i) {
    const SceneObject& o = objects[i];
    std::fprintf(out, "object %d", i);
    put_double(out, o.x);
    put_double(out, o.y);
    put_double(out, o.z);
    put_double(out, o.yaw);
    std::fprintf(out, " %d\n", o.shape);
  }
  for (int i = 1; i <= car_count; ++i) {
    const CarObject& c = cars[i];
    std::fprintf(out, "car %d", i);
    put_double(out, c.x);
    put_double(out, c.y);
    put_double(out, c.z);
    put_double(out, c.yaw);
    put_double(out, c.pitch);
    put_double(out, c.roll);
    std::fprintf(out, " %d %d\n", c.shape, c.car_id);
  }
  for (int i = 1; i <= player_count; ++i) {
    const PlayerRecord& p = players[i];
    std::fprintf(out, "player %d", i);
    put_field(out, p.name);
    put_field(out, p.replay_file);
    put_field(out, p.frame_file);
    put_field(out, p.car_code);
    std::fprintf(out, " %d", p.paint_job);
    put_field(out, p.frame_path);
    std::fputc('\n', out);
  }
}

int run_scenedump(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  size_t next = 0;
  int32_t frame = 0;
  if (next < args.size() && args[next] == "--frame") {
    if (next + 1 >= args.size() || !parse_frame(args[next + 1], frame)) {
      std::fprintf(err, "%s\n", kSceneDumpUsage);
      return 1;
    }
    next += 2;
  }
  if (next >= args.size()) {
    std::fprintf(err, "%s\n", kSceneDumpUsage);
    return 1;
  }
  const std::string& directory = args[next++];
  if (!directory_exists(directory)) {
    std::fprintf(err, "scenedump: %s: no such race directory\n", directory.c_str());
    return 1;
  }

  const RaceSceneLoad scene = load_race_scene(directory, std::vector<std::string>(args.begin() + next, args.end()));
  const std::string& problem = scene.problem;
  replay_frame = frame;
  place_cars_at_frame();

  write_scene_dump(out);
  if (problem.empty()) return 0;
  std::fprintf(err, "scenedump: %s\n", problem.c_str());
  return 1;
}
