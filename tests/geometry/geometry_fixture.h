// Shared set-up for the geometry tests: clean working tables and shapes,
// and small builders for working primitives.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "geometry/camera.h"
#include "scene/scene_store.h"

// Each test starts from zeroed tables and a 320 by 200 view. draw_distance is saved but not set
// here, so a test may change it and still leave the next test unaffected.
class GeometryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memset(work_vertices, 0, sizeof work_vertices);
    std::memset(work_primitives, 0, sizeof work_primitives);
    reset_scene_store();
    reset_camera();
    // Saved after the resets, so TearDown puts back the values that hold once reset_camera has
    // run.
    saved_width_ = render_width;
    saved_height_ = render_height;
    saved_distance_ = draw_distance;
    render_width = 320;
    render_height = 200;
  }
  void TearDown() override {
    render_width = saved_width_;
    render_height = saved_height_;
    draw_distance = saved_distance_;
  }

  // Working vertices 1.. as given.
  static void set_vertices(std::initializer_list<WorkVertex> vs) {
    int16_t k = 0;
    // Slot 0 is skipped: three vertices fill slots 1 to 3 and the count becomes 3.
    for (const WorkVertex& v : vs) work_vertices[++k] = v;
    work_vertex_count = k;
  }

  // Appends a working primitive; front_material doubles as a tag to find it.
  static Primitive& add_primitive(int8_t type, std::initializer_list<int32_t> vertices, int16_t tag,
                                  int16_t back_material = -1, int8_t layer = 0) {
    Primitive& p = work_primitives[++work_primitive_count];
    // Clears the slot first, so fields and vertex slots not given below hold the defaults of a
    // fresh Primitive.
    p = Primitive{};
    p.type = type;
    int k = 0;
    for (int32_t v : vertices) p.vertex[k++] = v;
    p.front_material = tag;
    p.back_material = back_material;
    p.layer = layer;
    return p;
  }

  // Lists the tags in table order, slots 1 to the count.
  static std::vector<int16_t> tags() {
    std::vector<int16_t> out;
    for (int i = 1; i <= work_primitive_count; ++i) out.push_back(work_primitives[i].front_material);
    return out;
  }

 private:
  int16_t saved_width_ = 0;
  int16_t saved_height_ = 0;
  int16_t saved_distance_ = 0;
};

// Compares exactly, without a tolerance.
inline void expect_vertex(const WorkVertex& v, double x, double y, double z) {
  EXPECT_EQ(v.x, x);
  EXPECT_EQ(v.y, y);
  EXPECT_EQ(v.z, z);
}
