// The race export's turns against the engine's own: a point of a car's
// shape turned as the race draws it (geometry/transform) lands where the
// export's rotation takes the same point in the export's axes; a camera's
// -Z looks where the engine's camera does. Pitch and roll matter here: the
// example race keeps both at 0.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "geometry/transform.h"
#include "scene/scene_store.h"
#include "shapetool/mesh.h"
#include "shapetool/race_export.h"

namespace {

Point3 rotated(const std::array<double, 4>& q, const Point3& v) {
  const double x = q[0], y = q[1], z = q[2], w = q[3];
  // v + 2w (u x v) + 2 u x (u x v), u the vector part.
  const Point3 t{2 * (y * v[2] - z * v[1]), 2 * (z * v[0] - x * v[2]), 2 * (x * v[1] - y * v[0])};
  return {v[0] + w * t[0] + y * t[2] - z * t[1], v[1] + w * t[1] + z * t[0] - x * t[2],
          v[2] + w * t[2] + x * t[1] - y * t[0]};
}

struct Turn {
  double yaw, pitch, roll;
};
constexpr Turn kTurns[] = {{0, 0, 0}, {-1.5706150000000001, 0, 0}, {0.4, 0.3, 0}, {0, 0, -0.25},
                           {2.5, -0.2, 0.35}, {-3.1, 1.2, -2.9}};

TEST(RaceExportTurns, CarPointsLandWhereTheEngineTurnsThem) {
  constexpr Point3 kPoints[] = {{512, 0, 0}, {0, 512, 0}, {0, 0, 512}, {100, -220, 37}};
  for (const Turn& t : kTurns) {
    const std::array<double, 4> q = car_rotation(t.yaw, t.pitch, t.roll);
    for (const Point3& p : kPoints) {
      work_vertices[1] = WorkVertex{p[0], p[1], p[2]};
      work_vertex_count = 1;
      rotate_y(t.roll, false);
      rotate_x(t.pitch, false);
      rotate_z(t.yaw, false);
      const Point3 want = to_interchange({work_vertices[1].x, work_vertices[1].y, work_vertices[1].z}, 1);
      const Point3 got = rotated(q, to_interchange(p, 1));
      for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(got[k], want[k], 1e-12) << "yaw " << t.yaw << " pitch " << t.pitch << " roll " << t.roll;
    }
  }
}

TEST(RaceExportTurns, CameraLooksAlongItsYawAndPitch) {
  for (const Turn& t : kTurns) {
    const std::array<double, 4> q = camera_rotation(t.yaw, t.pitch);
    // The engine's camera looks at (-sin yaw, cos yaw) in the ground plane,
    // down for a negative pitch; glTF's along its -Z, +Y up.
    const Point3 ahead{-std::sin(t.yaw) * std::cos(t.pitch), std::cos(t.yaw) * std::cos(t.pitch), std::sin(t.pitch)};
    const Point3 want = to_interchange({ahead[0] * 512, ahead[1] * 512, ahead[2] * 512}, 1);
    const Point3 got = rotated(q, {0, 0, -1});
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], 1e-12) << "yaw " << t.yaw << " pitch " << t.pitch;
    // No roll: the camera's right stays level.
    EXPECT_NEAR(rotated(q, {1, 0, 0})[1], 0, 1e-12);
    EXPECT_GT(rotated(q, {0, 1, 0})[1], 0);
  }
}

}  // namespace
