// The example car and its material table, examples/car.3sh and
// examples/defmat.txt (and that examples/coupe.glb is what its generator
// writes).
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>


#include "platform/input_file.h"
#include "scene/materials.h"
#include "scene/scene_store.h"
#include "scene/shape_loader.h"
#include "tests/support/command_run.h"
#include "tests/support/race_builder.h"
#include "tests/support/shape_tables.h"

namespace {

const std::string kExamples = std::string(POLYSNAP_SOURCE_DIR) + "/examples/";
constexpr int kPaintJobs = 5;

// The car, and the finely divided one the README fits into a record.
TEST(ExampleCar, GeneratorsWriteTheCommittedFiles) {
  for (const auto& [name, file] : {std::pair{"car_gen", "car.3sh"}, std::pair{"coupe_gen", "coupe.glb"}}) {
    const std::string made = program_scratch_directory("polysnap_car_gen_") + "/" + file;
    const std::string generator = std::string(POLYSNAP_BINARY_DIR) + "/tools/" + name;
    ASSERT_EQ(run_program(generator, {made}), 0) << generator;
    std::vector<uint8_t> generated;
    std::vector<uint8_t> committed;
    ASSERT_TRUE(read_file_bytes(made, generated, SIZE_MAX));
    ASSERT_TRUE(read_file_bytes(kExamples + file, committed, SIZE_MAX));
    std::remove(made.c_str());
    EXPECT_EQ(generated, committed) << "run " << name << " from the source directory to refresh examples/" << file;
  }
}

struct Vec {
  double x, y, z;
};
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Vec vertex_of(const ShapeEntry& shape, int32_t index) {
  const ShapeVertex& v = shape_vertices[shape.first_vertex + index - 1];
  return {v.x, v.y, v.z};
}

class ExampleCarShape : public ::testing::Test {
 protected:
  void SetUp() override {
    clear_shape_tables();
    ASSERT_EQ(load_car_shape(kExamples + "car.3sh", 1), LoadStatus::ok);
  }
};

// The renderer draws the side whose corners run clockwise on screen, so
// every face must turn its clockwise side outwards: seen from inside the car
// its corners run anticlockwise, and its normal (v2 - v1) x (v3 - v1) points
// into the car.
TEST_F(ExampleCarShape, EveryFaceIsWoundToBeSeenFromOutside) {
  const ShapeEntry& car = shapes[1];
  const Vec inside{0.0, 0.0, 15 / 512.0};
  int triangles = 0;
  for (int32_t k = 0; k < car.num_primitives; ++k) {
    const Primitive& p = primitives[car.first_primitive + k];
    if (p.type != kTriangle) continue;
    ++triangles;
    const Vec a = vertex_of(car, p.vertex[0]);
    const Vec normal = cross(vertex_of(car, p.vertex[1]) - a, vertex_of(car, p.vertex[2]) - a);
    EXPECT_LT(dot(normal, a - inside), 0.0) << "triangle " << k + 1;
  }
  EXPECT_GT(triangles, 20);
}

// The body (layer 0) is one closed surface: each edge is crossed once in
// each direction, so there is no gap and no face turned the wrong way.
TEST_F(ExampleCarShape, BodyIsClosed) {
  const ShapeEntry& car = shapes[1];
  std::map<std::pair<int32_t, int32_t>, int> edges;
  for (int32_t k = 0; k < car.num_primitives; ++k) {
    const Primitive& p = primitives[car.first_primitive + k];
    if (p.type != kTriangle || p.layer != 0) continue;
    for (int e = 0; e < 3; ++e) ++edges[{p.vertex[e], p.vertex[(e + 1) % 3]}];
  }
  // Fans split a face along inner edges, which pair up as well.
  ASSERT_FALSE(edges.empty());
  for (const auto& [edge, count] : edges) {
    EXPECT_EQ(count, 1) << "edge " << edge.first << "-" << edge.second;
    const auto back = edges.find({edge.second, edge.first});
    EXPECT_TRUE(back != edges.end() && back->second == 1) << "edge " << edge.first << "-" << edge.second << " has no partner";
  }
}

TEST(ExampleCar, MaterialsSuitTheCar) {
  std::vector<uint8_t> text;
  ASSERT_TRUE(read_file_bytes(kExamples + "defmat.txt", text, SIZE_MAX));
  load_materials_from_text(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
  int lines = 0;
  for (uint8_t c : text) lines += c == '\n';
  ASSERT_LE(lines, kLoadedMaterials);

  std::set<uint32_t> bodies;
  bool glass = false;
  bool grill = false;
  for (int job = 1; job <= kPaintJobs; ++job) {
    SCOPED_TRACE("paint job " + std::to_string(job));
    clear_shape_tables();
    ASSERT_EQ(load_car_shape(kExamples + "car.3sh", static_cast<uint8_t>(job)), LoadStatus::ok);
    const ShapeEntry& car = shapes[1];
    bodies.insert(materials[primitives[car.first_primitive].front_material].colour[8]);
    for (int32_t k = 0; k < car.num_primitives; ++k) {
      const Primitive& p = primitives[car.first_primitive + k];
      // Every material the car uses is a line of the file, not the black a
      // missing line gives.
      EXPECT_GE(p.front_material, 1);
      EXPECT_LT(p.front_material, lines);
      glass = glass || materials[p.front_material].pattern == kPatternGlass;
      grill = grill || materials[p.front_material].pattern == kPatternGrill;
      if (p.type == kWheel) {
        // The hub is drawn in the material two further on.
        ASSERT_LT(p.front_material + 2, lines);
        EXPECT_NE(materials[p.front_material + 2].colour[8], materials[p.front_material].colour[8]);
      }
    }
  }
  EXPECT_EQ(bodies.size(), size_t{kPaintJobs});  // each job its own body colour
  EXPECT_TRUE(glass);
  EXPECT_TRUE(grill);
}

}  // namespace
