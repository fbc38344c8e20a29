#include "geometry/frame.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "geometry/camera.h"
#include "geometry/clip.h"
#include "geometry/cull_sort.h"
#include "geometry/transform.h"
#include "raster/primitive_draw.h"
#include "raster/surface.h"
#include "scene/scene_store.h"

namespace {

inline constexpr uint32_t kBackgroundColour = 0x00FF00FFu;

// A shape that was never loaded counts as having its middle at its origin.
double centre_height_of(int16_t shape_index) {
  if (!shape_exists(shape_index)) return 0.0;
  return shapes[shape_index].centre_height;
}

template <typename Placed>
double distance_to_camera(const Placed& p) {
  return std::fabs(p.x - camera.x) + std::fabs(p.y - camera.y) +
         std::fabs(p.z - camera.z + centre_height_of(p.shape));
}

// Farthest first by selection; among equal distances the lowest index is
// taken first. Whole records move, so the table keeps the new order.
template <typename Placed>
void order_table(Placed* table, int32_t count) {
  for (int32_t i = 1; i <= count; ++i) table[i].distance = distance_to_camera(table[i]);
  for (int32_t i = 1; i <= count; ++i) {
    double best = 0.0;
    int32_t pick = i;
    for (int32_t j = i; j <= count; ++j) {
      if (table[j].distance > best) {
        best = table[j].distance;
        pick = j;
      }
    }
    if (pick != i) std::swap(table[i], table[pick]);
  }
}

int32_t live_object_count() { return std::clamp<int32_t>(object_count, 0, kMaxObjects); }
int32_t live_car_count() { return std::clamp<int32_t>(car_count, 0, kMaxCars); }

bool beyond_draw_distance(double distance) { return distance > static_cast<double>(draw_distance); }

constexpr InstanceStage kInstanceStages[] = {
    {StageWork::transform,
     [](const InstancePlace& p) { translate_vertices(p.x - camera.x, p.y - camera.y, p.z - camera.z); }},
    {StageWork::transform, [](const InstancePlace&) { apply_view_matrix(); }},
    {StageWork::clip, [](const InstancePlace&) { clip_near(); }},
    {StageWork::transform, [](const InstancePlace&) { project_vertices(); }},
    {StageWork::transform, [](const InstancePlace&) { map_to_screen(); }},
    {StageWork::cull, [](const InstancePlace&) { cull_back_faces(); }},
    {StageWork::clip, [](const InstancePlace&) { clip_to_image(); }},
    {StageWork::sort, [](const InstancePlace&) { sort_primitives(); }},
    {StageWork::draw, [](const InstancePlace&) { draw_primitives(); }},
};

template <typename Placed>
void draw_instance(const Placed& p) {
  const InstancePlace place{p.x, p.y, p.z};
  for (const InstanceStage& stage : kInstanceStages) stage.run(place);
}

void draw_object(const SceneObject& object) {
  if (beyond_draw_distance(object.distance)) return;
  instance_object(object);
  draw_instance(object);
}

void draw_car(const CarObject& car) {
  if (beyond_draw_distance(car.distance)) return;
  instance_car(car);
  draw_instance(car);
}

}  // namespace

std::span<const InstanceStage> instance_stages() { return kInstanceStages; }

void build_view_matrix() {
  reset_view_matrix();
  rotate_z(-camera.yaw, true);
  rotate_x(-camera.pitch, true);
  rotate_y(-camera.roll, true);
}

void instance_object(const SceneObject& object) {
  instance_shape(object.shape);
  rotate_z(object.yaw, false);
}

void instance_car(const CarObject& car) {
  instance_shape(car.shape);
  rotate_y(car.roll, false);
  rotate_x(car.pitch, false);
  rotate_z(car.yaw, false);
}

void order_by_distance() {
  order_table(objects, live_object_count());
  order_table(cars, live_car_count());
}

void clear_background() {
  draw_line(target_image, 0.0f, 0.0f, static_cast<float>(render_width - 1), static_cast<float>(render_height - 1),
            kBackgroundColour, kFilledBox, kSolid, kAbsolute);
}

void render_frame() {
  order_by_distance();
  display_lock();
  build_view_matrix();
  clear_background();
  // Cars come after every object, whatever their distances.
  for (int32_t i = 1; i <= live_object_count(); ++i) draw_object(objects[i]);
  for (int32_t i = 1; i <= live_car_count(); ++i) draw_car(cars[i]);
  display_unlock(-1, -1);
}
