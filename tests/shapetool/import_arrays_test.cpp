// What the readers make now that an object's faces share one array of
// corners: each object copies the global OBJ vertices it uses, in the order
// it first uses them, and a two-sided polygon's back face, which OBJ must
// spell out, becomes no second primitive however many there are.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shapetool/archive.h"
#include "shapetool/interchange.h"
#include "scene/materials.h"

namespace {

std::vector<uint32_t> corners_in(const ImportObject& o) {
  std::vector<uint32_t> all;
  for (const ImportFace& f : o.faces) {
    const std::span<const uint32_t> c = corners_of(o, f);
    all.insert(all.end(), c.begin(), c.end());
    all.push_back(~0u);  // the end of a face
  }
  return all;
}

TEST(ShapetoolImportArrays, ObjObjectsCopyTheVerticesTheyUseInTheirOrder) {
  // b names a's vertices again, relatively too, and one of its own; a line
  // and points share the object's array with its polygons.
  const std::string text =
      "o a\nv 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nf 4 2 1 3\nl 1 4\np 2\n"
      "o b\nv 0 0 1\nf -1 -3 4\nf 3 -2 5\n";
  ReadScene scene;
  std::string error;
  ASSERT_TRUE(read_obj(text, "/nonexistent", scene, error)) << error;
  ASSERT_EQ(scene.objects.size(), 2u);
  const ImportObject& a = scene.objects[0].object;
  const ImportObject& b = scene.objects[1].object;
  EXPECT_EQ(a.vertices, (std::vector<Point3>{{1, 1, 0}, {1, 0, 0}, {0, 0, 0}, {0, 1, 0}}));
  EXPECT_EQ(corners_in(a), (std::vector<uint32_t>{0, 1, 2, 3, ~0u, 2, 0, ~0u, 1, ~0u}));
  EXPECT_EQ(b.vertices, (std::vector<Point3>{{0, 0, 1}, {0, 1, 0}, {1, 1, 0}}));
  EXPECT_EQ(corners_in(b), (std::vector<uint32_t>{0, 1, 2, ~0u, 1, 2, 0, ~0u}));
  EXPECT_EQ(a.faces[1].corners_kind, 2);
  EXPECT_EQ(a.faces[2].corners_kind, 1);
}

TEST(ShapetoolImportArrays, TwoSidedBackFacesMakeNoSecondPrimitive) {
  reset_materials();
  // 100 two-sided triangles each with its back face, then ten of them again
  // in another two-sided material, which are primitives of their own.
  std::string text = "o s\n";
  for (int i = 0; i < 102; ++i) text += "v " + std::to_string(i % 2) + " " + std::to_string(i / 2) + " 0\n";
  auto triangle = [&](int i, bool back) {
    const std::string a = std::to_string(i + 1), b = std::to_string(i + 2), c = std::to_string(i + 3);
    text += back ? "f " + a + " " + c + " " + b + "\n" : "f " + a + " " + b + " " + c + "\n";
  };
  text += "usemtl mat3_two_sided\n";
  for (int i = 0; i < 100; ++i) {
    triangle(i, false);
    triangle(i, true);
  }
  text += "usemtl mat4_two_sided\n";
  for (int i = 0; i < 10; ++i) triangle(i, true);
  ReadScene scene;
  std::string error;
  ASSERT_TRUE(read_obj(text, "/nonexistent", scene, error)) << error;
  ASSERT_EQ(scene.objects.size(), 1u);
  std::vector<uint8_t> record;
  ASSERT_TRUE(build_record(scene.objects[0].object, scene.materials, 1, record, error)) << error;
  const std::vector<RecordPrimitive> held = held_primitives(view_shape_record(record));
  ASSERT_EQ(held.size(), 110u);
  for (size_t k = 0; k < held.size(); ++k) {
    EXPECT_EQ(held[k].flags, 1) << k;
    EXPECT_EQ(held[k].materials[0], k < 100 ? 3 : 4) << k;
  }
}

}  // namespace
