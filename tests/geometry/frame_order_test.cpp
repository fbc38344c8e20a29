// The depth order against the plain selection sort it must match exchange for
// exchange: ties are not kept stable by it, so any other order of equal
// entries shows up as a different permutation of the records.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "geometry/frame.h"
#include "geometry_fixture.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kDenormal = std::numeric_limits<double>::denorm_min();

template <typename Placed>
double reference_distance(const Placed& p) {
  const double centre = shape_exists(p.shape) ? shapes[p.shape].centre_height : 0.0;
  return std::fabs(p.x - camera.x) + std::fabs(p.y - camera.y) + std::fabs(p.z - camera.z + centre);
}

template <typename Placed>
void reference_order(std::vector<Placed>& table) {
  const auto count = static_cast<int32_t>(table.size()) - 1;
  for (int32_t i = 1; i <= count; ++i) table[i].distance = reference_distance(table[i]);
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

template <typename T>
bool same_bits(T a, T b) {
  if constexpr (sizeof(T) == 8) return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
  return a == b;
}

bool same_record(const SceneObject& a, const SceneObject& b) {
  return same_bits(a.x, b.x) && same_bits(a.y, b.y) && same_bits(a.z, b.z) && same_bits(a.distance, b.distance) &&
         same_bits(a.yaw, b.yaw) && a.shape == b.shape;
}

bool same_record(const CarObject& a, const CarObject& b) {
  return same_bits(a.x, b.x) && same_bits(a.y, b.y) && same_bits(a.z, b.z) && same_bits(a.distance, b.distance) &&
         same_bits(a.yaw, b.yaw) && same_bits(a.pitch, b.pitch) && same_bits(a.roll, b.roll) && a.shape == b.shape &&
         a.car_id == b.car_id;
}

// The first position where the engine's table and the reference differ, or 0.
template <typename Placed>
int32_t first_difference(const Placed* engine, const std::vector<Placed>& reference) {
  for (size_t i = 1; i < reference.size(); ++i)
    if (!same_record(engine[i], reference[i])) return static_cast<int32_t>(i);
  return 0;
}

enum class Fill {
  few_values,  // long runs of ties
  spread,      // nearly all distinct
  specials,    // zeros, NaN, infinities and denormals among ties
  descending,  // already in order
  ascending,   // reversed
  all_zero,
  all_nan,
  all_equal,
};

const Fill kFills[] = {Fill::few_values, Fill::spread,  Fill::specials, Fill::descending,
                       Fill::ascending,  Fill::all_zero, Fill::all_nan,  Fill::all_equal};

// The camera sits at the origin with shapes that never loaded, so an entry's
// distance is |x| + |y| + |z|; x alone carries it, and y and z, when set,
// make the NaN and infinite sums the way a real scene would.
struct Spot {
  double x;
  double y;
  double z;
};

Spot spot_for(Fill fill, int32_t position, int32_t count, std::mt19937& rng) {
  const auto pick = [&](std::initializer_list<Spot> choices) {
    return choices.begin()[std::uniform_int_distribution<size_t>(0, choices.size() - 1)(rng)];
  };
  switch (fill) {
    case Fill::few_values:
      return Spot{static_cast<double>(std::uniform_int_distribution<int>(0, 3)(rng)), 0.0, 0.0};
    case Fill::spread:
      return Spot{std::uniform_real_distribution<double>(-500.0, 500.0)(rng), 0.0, 0.0};
    case Fill::specials:
      return pick({{0.0, 0.0, 0.0},
                   {-0.0, -0.0, -0.0},
                   {kNaN, 0.0, 0.0},
                   {kInf, -kInf, 0.0},  // inf + inf
                   {kInf, 0.0, 0.0},
                   {-kInf, 0.0, 0.0},
                   {1e308, 1e308, 0.0},  // overflows to inf
                   {kDenormal, 0.0, 0.0},
                   {-kDenormal, 0.0, 0.0},
                   {1.0, 0.0, 0.0},
                   {2.0, 0.0, 0.0},
                   {2.0, 0.0, 0.0}});
    case Fill::descending:
      return Spot{static_cast<double>(count - position / 3), 0.0, 0.0};
    case Fill::ascending:
      return Spot{static_cast<double>(position / 3), 0.0, 0.0};
    case Fill::all_zero:
      return Spot{0.0, -0.0, 0.0};
    case Fill::all_nan:
      return Spot{kNaN, 0.0, 0.0};
    case Fill::all_equal:
      return Spot{7.0, 0.0, 0.0};
  }
  return Spot{};
}

class FrameOrderTest : public GeometryTest {};

// Both tables at once, as a frame orders them; each case is ordered twice
// more from where it ended, once from a moved camera, once from the same.
TEST_F(FrameOrderTest, MatchesTheSelectionSortOnEveryTable) {
  std::mt19937 rng(20240611);
  std::vector<int32_t> sizes = {0, 1, 2, 3, 4, 5, 7, 8, 9, 16, 17, 31, 32, 33, 63, 64, 65, 255, 256, 257, 511, 512,
                                513, 999, 1000};
  for (int k = 0; k < 10; ++k) sizes.push_back(std::uniform_int_distribution<int32_t>(0, kMaxObjects)(rng));

  for (const int32_t n : sizes) {
    for (const Fill fill : kFills) {
      const int32_t cars_n = std::min<int32_t>(kMaxCars, n);
      SCOPED_TRACE(testing::Message() << "objects " << n << ", cars " << cars_n << ", fill "
                                      << static_cast<int>(fill));
      camera = Camera{};
      std::vector<SceneObject> want_objects(n + 1);
      std::vector<CarObject> want_cars(cars_n + 1);
      for (int32_t i = 1; i <= n; ++i) {
        const Spot s = spot_for(fill, i, n, rng);
        objects[i] = SceneObject{s.x, s.y, s.z, -1.0, static_cast<double>(i), 0};
        want_objects[i] = objects[i];
      }
      for (int32_t i = 1; i <= cars_n; ++i) {
        const Spot s = spot_for(fill, i, cars_n, rng);
        cars[i] = CarObject{s.x, s.y, s.z, -1.0, 0.0, 0.0, 0.0, 0, static_cast<int16_t>(1000 + i)};
        want_cars[i] = cars[i];
      }
      object_count = static_cast<int16_t>(n);
      car_count = static_cast<int16_t>(cars_n);

      for (const double camera_x : {0.0, 1.5, 1.5}) {
        SCOPED_TRACE(testing::Message() << "camera x " << camera_x);
        camera.x = camera_x;
        order_by_distance();
        reference_order(want_objects);
        reference_order(want_cars);
        ASSERT_EQ(first_difference(objects, want_objects), 0);
        ASSERT_EQ(first_difference(cars, want_cars), 0);
      }
    }
  }
}

// A count past the store's capacity orders the capacity alone, so the
// order's fixed tables are never overrun.
TEST_F(FrameOrderTest, CountsPastCapacityOrderOnlyTheCapacity) {
  for (int32_t i = 1; i <= kMaxObjects; ++i) objects[i] = SceneObject{static_cast<double>(i), 0, 0, 0, 0, 0};
  object_count = kMaxObjects + 5;
  cars[kMaxCars].x = 99.0;
  car_count = kMaxCars + 1;
  order_by_distance();
  for (int32_t i = 1; i <= kMaxObjects; ++i) ASSERT_EQ(objects[i].distance, kMaxObjects + 1 - i) << i;
  EXPECT_EQ(cars[1].x, 99.0);
}

}  // namespace
