#include "geometry/frame.h"

#include <algorithm>
#include <bit>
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

// The order's scan takes an entry only when it is strictly farther than the
// best so far, which starts at 0: NaN and anything not above 0 never win.
// They all key as 0, so the tree compares no NaN.
double pick_key(double distance) { return distance > 0.0 ? distance : 0.0; }

// Per node, the position a farthest-first scan of the node's range would
// pick. Sized by the table it orders and kept on the caller's stack: no
// allocation per frame, and frames drawn on several threads share nothing.
template <int32_t Capacity>
struct FarthestTree {
  static constexpr int32_t kLeaves = static_cast<int32_t>(std::bit_ceil(static_cast<uint32_t>(Capacity)));
  int32_t leaves;
  double key[Capacity + 1];  // by table position; key[0] stays 0 for the padding leaves
  int16_t winner[2 * kLeaves];

  // On equal keys the left, lower position wins, as the scan keeps its first.
  int16_t farther(int32_t node) const {
    const int16_t left = winner[2 * node];
    const int16_t right = winner[2 * node + 1];
    return key[right] > key[left] ? right : left;
  }

  void build(int32_t count) {
    leaves = static_cast<int32_t>(std::bit_ceil(static_cast<uint32_t>(count)));
    key[0] = 0.0;
    for (int32_t p = 1; p <= leaves; ++p) winner[leaves + p - 1] = static_cast<int16_t>(p <= count ? p : 0);
    for (int32_t node = leaves - 1; node >= 1; --node) winner[node] = farther(node);
  }

  void set(int32_t position, double k) {
    key[position] = k;
    for (int32_t node = (leaves + position - 1) / 2; node >= 1; node /= 2) winner[node] = farther(node);
  }
};

// Farthest first, as a selection sort would: for each i, the first entry
// among i..count holding the greatest distance above 0 swaps with entry i;
// with none, every later entry stays. The tree gives the same exchanges in
// O(n log n). Whole records move, so the table keeps the new order.
template <int32_t Capacity, typename Placed>
void order_table(Placed* table, int32_t count) {
  for (int32_t i = 1; i <= count; ++i) table[i].distance = distance_to_camera(table[i]);
  if (count < 1) return;
  FarthestTree<Capacity> tree;
  for (int32_t i = 1; i <= count; ++i) tree.key[i] = pick_key(table[i].distance);
  tree.build(count);
  for (int32_t i = 1; i <= count; ++i) {
    const int16_t pick = tree.winner[1];
    if (tree.key[pick] <= 0.0) break;
    if (pick != i) {
      std::swap(table[i], table[pick]);
      tree.set(pick, tree.key[i]);
    }
    tree.set(i, 0.0);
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
  order_table<kMaxObjects>(objects, live_object_count());
  order_table<kMaxCars>(cars, live_car_count());
}

void clear_background() {
  draw_line(target_image, 0.0f, 0.0f, static_cast<float>(render_width - 1), static_cast<float>(render_height - 1),
            kClearColour32, kFilledBox, kSolid, kAbsolute);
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
