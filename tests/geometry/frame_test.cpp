#include "geometry/frame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "geometry_fixture.h"
#include "raster/surface.h"

namespace {

class FrameTest : public GeometryTest {
 protected:
  void SetUp() override {
    GeometryTest::SetUp();
    ASSERT_EQ(open_standard_display(), 0);
    make_target(320, 200);
  }
  void TearDown() override {
    image_destroy(target_image);
    close_display();
    GeometryTest::TearDown();
  }

  // Replaces the current target, so a test can change the size midway. The size globals are set
  // together with the image so that they agree.
  static void make_target(int16_t w, int16_t h) {
    image_destroy(target_image);
    render_width = w;
    render_height = h;
    target_image = image_create(w, h, 0, 0, true);
  }

  // A shape of the given model vertices and no primitives.
  static int16_t add_shape(std::initializer_list<ShapeVertex> vs, double centre_height = 0.0) {
    // Tables count from 1, hence the increment before use. The entry's first vertex is
    // vertex_count + 1 and must be taken before the loop below raises that count.
    const int16_t s = ++shape_count;
    shapes[s] = ShapeEntry{vertex_count + 1, static_cast<int16_t>(vs.size()), primitive_count + 1, 0, centre_height};
    for (const ShapeVertex& v : vs) shape_vertices[++vertex_count] = v;
    return s;
  }

  static SceneObject& add_object(double x, double y, double z, int16_t shape = 0, double yaw = 0.0) {
    SceneObject& o = *append_object();
    o = SceneObject{x, y, z, 0.0, yaw, shape};
    return o;
  }
};

TEST_F(FrameTest, EmptySceneIsOneMagentaFillWithTheLockReleased) {
  make_target(321, 201);
  // A marker value: still finding 9 after the frame shows that the working tables were not
  // touched.
  work_vertex_count = 9;
  render_frame();

  ImageInfo info;
  ASSERT_EQ(image_info(target_image, &info), 0);
  int wrong = 0;
  for (int y = 0; y < info.height; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(info.pixels + static_cast<int64_t>(y) * info.pitch);
    // Compares the whole 32-bit word, so the top byte has to be 0 as well.
    for (int x = 0; x < info.width; ++x) wrong += row[x] != 0x00FF00FFu;
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(display_lock_count(), 0);
  EXPECT_EQ(work_vertex_count, 9);  // no instance was made
}

TEST_F(FrameTest, OrderingIsFarthestFirstWithTheLowestIndexAmongEquals) {
  const int16_t raised = add_shape({}, 1.0);
  add_object(5, 0, 0);
  add_object(0, -7, 0);
  add_object(0, 0, 7);
  add_object(0, 0, 0, raised);  // at the camera's height, middle 1 above it
  add_object(0, 0, 0.5, 77);  // a shape never loaded has its middle at 0
  camera = Camera{0, 0, 0, 0, 0, 0};
  order_by_distance();

  // The first two objects are both 7 away, so the one added earlier leads.
  EXPECT_EQ(objects[1].y, -7);
  EXPECT_EQ(objects[2].z, 7);
  EXPECT_EQ(objects[3].x, 5);
  EXPECT_EQ(objects[4].distance, 1);
  EXPECT_EQ(objects[4].shape, raised);
  EXPECT_EQ(objects[5].distance, 0.5);

  CarObject& near_car = *append_car();
  near_car = CarObject{1, 0, 0, 0, 0, 0, 0, 0, 1001};
  CarObject& far_car = *append_car();
  far_car = CarObject{0, 2, -1, 0, 0, 0, 0, 0, 1002};
  camera.x = 0.5;
  order_by_distance();
  EXPECT_EQ(cars[1].car_id, 1002);
  // Distance is the sum of the absolute differences per axis: 0.5 + 2 + 1 = 3.5 here, where a
  // straight line would be about 2.29.
  EXPECT_EQ(cars[1].distance, 3.5);
  EXPECT_EQ(cars[2].car_id, 1001);
  EXPECT_EQ(cars[2].distance, 0.5);
}

TEST_F(FrameTest, DrawDistanceIsInclusive) {
  const int16_t dot = add_shape({{0, 0, 0}});
  // The second value is the very next double above 5000, the smallest step past the limit.
  for (double x : {5000.0, std::nextafter(5000.0, 1e9)}) {
    SCOPED_TRACE(x);
    object_count = 0;
    // Without this reset the vertex from the first pass would still be counted in the second,
    // where nothing is drawn.
    work_vertex_count = 0;
    add_object(x, 0, 0, dot);
    render_frame();
    EXPECT_EQ(objects[1].distance, x);
    EXPECT_EQ(work_vertex_count, x == 5000.0 ? 1 : 0);
    EXPECT_EQ(display_lock_count(), 0);
  }
}

// The working tables keep the last instance drawn, which shows the order
// and the transforms each placed model went through.
TEST_F(FrameTest, CarsComeAfterObjectsAndTurnRollPitchYaw) {
  const double quarter = std::numbers::pi / 2;
  const int16_t dot = add_shape({{0, 0, 0}});
  const int16_t mast = add_shape({{0, 0, 1}, {0, 0, 0}});
  add_object(0, 2, 0, dot);
  CarObject& car = *append_car();
  car = CarObject{0, 10, 0, 0, quarter, quarter, quarter, mast, 1001};

  render_frame();

  // Roll lays the mast along +x, pitch keeps it there, yaw turns it to +y:
  // the tip ends one unit behind the car's origin, seen dead ahead.
  ASSERT_EQ(work_vertex_count, 2);
  // 160, 100 is the middle of the 320 by 200 image.
  EXPECT_NEAR(work_vertices[1].x, 160, 1e-9);
  EXPECT_NEAR(work_vertices[1].y, 100, 1e-9);
  EXPECT_NEAR(work_vertices[1].z, 11, 1e-12);
  EXPECT_EQ(work_vertices[2].z, 10);
}

TEST_F(FrameTest, CameraAnglesTurnTheViewAndObjectsTurnOnlyByYaw) {
  const double quarter = std::numbers::pi / 2;
  const int16_t stick = add_shape({{0, 1, 0}});
  // The quarter turn takes the stick's tip from (0, 1, 0) to (-1, 0, 0), so it stands at x = -11.
  // The camera looks along -x, which makes that a depth of 11.
  add_object(-10, 0, 0, stick, quarter);
  camera.yaw = quarter;  // looking along -x

  render_frame();

  ASSERT_EQ(work_vertex_count, 1);
  EXPECT_NEAR(work_vertices[1].x, 160, 1e-9);
  EXPECT_NEAR(work_vertices[1].y, 100, 1e-9);
  EXPECT_NEAR(work_vertices[1].z, 11, 1e-12);
}

}  // namespace
