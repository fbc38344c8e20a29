/*
 * Prints the scene store and the race state as text: a line of counts, then a line per shape,
 * object, car and player, in table order from index 1. It reads the shared tables and changes none
 * of them, so it is called after the loaders. Shapes are shown by their ranges, not by their
 * vertices or primitives.
 */
#include "track/scene_dump.h"

#include <cstdint>
#include <string_view>

#include "scene/scene_store.h"
#include "base/text_escape.h"
#include "track/race.h"

namespace {

// One field between spaces on one line, whatever bytes the data file held;
// an empty one as "-".
void put_field(std::FILE* out, std::string_view text) {
  std::fputc(' ', out);
  // Without the "-", an empty field would vanish between two spaces and shift the columns after
  // it.
  if (text.empty()) {
    std::fputc('-', out);
  } else {
    std::fputs(escaped_text(text).c_str(), out);
  }
}

// 17 significant digits are enough to get the same double back from the text.
void put_double(std::FILE* out, double value) { std::fprintf(out, " %.17g", value); }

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
    // paint_job is promoted to int here, so it prints as a number.
    std::fprintf(out, " %d", p.paint_job);
    put_field(out, p.frame_path);
    std::fputc('\n', out);
  }
}
