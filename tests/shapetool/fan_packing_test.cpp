// Triangles packed into fan polygons: each fan holds triangles of one key
// that follow each other around its first corner, with their winding, and a
// record of fans draws the same pictures as its triangles put into the
// scene store one by one.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "driver/render_job.h"
#include "geometry/frame.h"
#include "raster/display.h"
#include "scene/scene_store.h"
#include "scene/shape_loader.h"
#include "shapetool/fan_packing.h"
#include "shapetool/mesh.h"
#include "shapetool/paint_jobs.h"
#include "shapetool/units.h"
#include "tests/support/archive_builder.h"
#include "tests/support/image_builder.h"
#include "tests/support/triangle_body_object.h"

namespace {

using Corners = std::array<int, 3>;

// The same triangle whichever corner it starts at: its least rotation.
Corners turned(Corners t) {
  // Rotation keeps the cyclic order, so {2, 0, 1} becomes {0, 1, 2}, while the opposite winding
  // {0, 2, 1} is already its own least and stays unequal to it.
  Corners least = t;
  for (int r = 1; r < 3; ++r) {
    std::rotate(t.begin(), t.begin() + 1, t.end());
    least = std::min(least, t);
  }
  return least;
}

// Corner 0 is the hub and 1 to rim the circle. The modulo closes it: with a rim of 8 the last
// triangle is {0, 8, 1}. One fan around the hub therefore lists rim + 2 corners, corner 1 twice.
std::vector<FanTriangle> ring(int rim, int keys = 1) {
  std::vector<FanTriangle> t;
  for (int k = 0; k < rim; ++k) t.push_back({{0, 1 + k, 1 + (k + 1) % rim}, static_cast<uint32_t>(k % keys)});
  return t;
}

std::vector<FanTriangle> from_body(const TriangleBody& body) {
  std::vector<FanTriangle> t;
  for (const Corners& c : body.triangles) t.push_back({c, 0});
  return t;
}

struct PackCase {
  const char* name;
  std::vector<FanTriangle> triangles;
  size_t least_fans, most_fans;
};

std::vector<PackCase> pack_cases() {
  std::vector<FanTriangle> shuffled = ring(8);
  std::reverse(shuffled.begin(), shuffled.end());
  // Every other triangle now lists the hub last, as {8, 1, 0} for {0, 8, 1}, so a packer that
  // looked for the hub only in first place would not reach one fan.
  for (size_t k = 0; k < shuffled.size(); k += 2) shuffled[k].corners = {shuffled[k].corners[1], shuffled[k].corners[2], 0};
  const std::vector<FanTriangle> copies(5, FanTriangle{{0, 1, 2}, 0});
  // A fan of ten corners holds eight triangles, which gives the lower bounds: 448 / 8 = 56 for the
  // closed body and 2040 / 8 = 255 for the rings. The body's upper bound of 255 is what a shape
  // record holds, while 2040 would allow a fan for each triangle.
  return {
      {"nothing", {}, 0, 0},
      {"a ring of eight: one fan of ten corners", ring(8), 1, 1},
      {"a ring of nine: more than one fan holds", ring(9), 2, 2},
      {"a ring of eight listed backwards, some turned", shuffled, 1, 1},
      {"a ring of eight in alternate keys", ring(8, 2), 8, 8},
      {"one triangle five times: no two follow each other", copies, 5, 5},
      // Sharing edge 0-2 but wound against each other, they never follow.
      {"two triangles of opposite windings", {{{0, 1, 2}, 0}, {{0, 3, 2}, 0}}, 2, 2},
      {"collapsed triangles", {{{0, 0, 1}, 0}, {{0, 1, 1}, 0}, {{2, 2, 2}, 0}, {{0, 1, 2}, 0}}, 1, 4},
      {"a closed body of 448 triangles on 226 vertices", from_body(ellipsoid_body(15, 16, {0, 0, 19}, {26, 54, 13})),
       56, 255},
      {"rings of eight around 255 vertices", from_body(torus_rings(15, 17, {0, 0, 20}, 40, 12)), 255, 2040},
  };
}

TEST(FanPacking, EveryTriangleLandsInOneFanOfItsKeyWithItsWinding) {
  for (const PackCase& c : pack_cases()) {
    SCOPED_TRACE(c.name);
    const std::vector<Fan> fans = pack_fans(c.triangles);
    EXPECT_GE(fans.size(), c.least_fans);
    EXPECT_LE(fans.size(), c.most_fans);
    // Multisets count repeats, so a lost triangle and a doubled one both show, even among the five
    // equal copies.
    std::multiset<std::pair<Corners, uint32_t>> want, got;
    for (const FanTriangle& t : c.triangles) want.insert({turned(t.corners), t.key});
    for (size_t f = 0; f < fans.size(); ++f) {
      const Fan& fan = fans[f];
      ASSERT_GE(fan.count, 3);
      ASSERT_LE(fan.count, kMostPolygonCorners);
      // The member first is an index into the input triangles. Strictly rising values mean that
      // fans come out in input order and no two claim the same first triangle.
      if (f > 0) {
        EXPECT_LT(fans[f - 1].first, fan.first) << "fan " << f;
      }
      bool holds_first = false;
      // A fan of n corners stands for n - 2 triangles, each made of corner 0 and two neighbours:
      // corners 0, 1, 2, 3 give (0, 1, 2) and (0, 2, 3).
      for (int k = 2; k < fan.count; ++k) {
        const Corners t = turned({fan.corners[0], fan.corners[static_cast<size_t>(k) - 1],
                                  fan.corners[static_cast<size_t>(k)]});
        got.insert({t, fan.key});
        holds_first = holds_first || (turned(c.triangles[fan.first].corners) == t && c.triangles[fan.first].key == fan.key);
      }
      EXPECT_TRUE(holds_first) << "fan " << f << " does not hold its first triangle";
    }
    EXPECT_EQ(got, want);
    const std::vector<Fan> again = pack_fans(c.triangles);
    ASSERT_EQ(again.size(), fans.size());
    for (size_t f = 0; f < fans.size(); ++f)
      EXPECT_TRUE(again[f].first == fans[f].first && again[f].corners == fans[f].corners) << "fan " << f;
  }
}

// A loaded triangle as the store holds it, up to rotation.
using StoredTriangle = std::tuple<Corners, int16_t, int16_t, int8_t>;  // corners from 0, front, back, layer

TEST(FanPacking, FansDrawWhatTheirTrianglesDrawPutIntoTheStoreOneByOne) {
  // Three paint jobs: the body, a roof band, a nose that is the body's
  // material in job 1 only, and two-sided glass along one side.
  const std::vector<ImportMaterial> materials = {
      {.name = "mat1", .paint_jobs = {1, 2, 3}},
      {.name = "mat6", .paint_jobs = {6, 7, 8}},
      {.name = "mat1", .paint_jobs = {1, 4, 5}},
      {.name = "mat13", .double_sided = true, .paint_jobs = {13, 13, 13}},
  };
  const TriangleBody body = ellipsoid_body(15, 16, {0, 0, 19}, {26, 54, 13});
  std::vector<int> material_of;
  for (const Corners& t : body.triangles) {
    const RecordVertex& a = body.vertices[static_cast<size_t>(t[0])];
    // The first corner alone decides, and the order of the tests matters: with z above 26 it is
    // material 1 whatever its y and x.
    material_of.push_back(a.z > 26 ? 1 : a.y > 30 ? 2 : a.x < -20 ? 3 : 0);
  }
  const ImportObject object = object_of(body, material_of);
  const uint8_t jobs = paint_jobs_for(object, materials, 0);
  ASSERT_EQ(jobs, 3);
  std::vector<uint8_t> record;
  std::string error;
  ASSERT_TRUE(build_record_with_paint_jobs(object, materials, kDefaultMetresPerUnit, {}, jobs, record, error)) << error;
  const ShapeRecordView view = view_shape_record(record);
  ASSERT_TRUE(view.complete);
  // Fewer than 224 primitives for 448 triangles shows that fans were made. The loaded count must
  // still be 448, one for each triangle in the fans.
  EXPECT_LT(view.declared_primitives, body.triangles.size() / 2);
  EXPECT_EQ(loaded_primitive_count(view), static_cast<int>(body.triangles.size()));
  // The record may number its vertices differently from the body, so the two are matched by exact
  // position. For a repeated position try_emplace keeps the first index, and the lookup with at
  // throws if the record lacks a corner.
  std::map<std::tuple<int, int, int>, int> index_at;  // record vertices by position
  for (int k = 0; k < view.vertices_held; ++k) {
    const RecordVertex v = record_vertex(view, k);
    index_at.try_emplace({v.x, v.y, v.z}, k);
  }
  auto index_of = [&](int corner) {
    const RecordVertex& v = body.vertices[static_cast<size_t>(corner)];
    return index_at.at({v.x, v.y, v.z});
  };

  const std::vector<uint8_t> archive = archive_bytes({{"car1", record}});
  const std::vector<uint8_t> table = image_test::read_file(std::filesystem::path(POLYSNAP_SOURCE_DIR) / "examples" / "defmat.txt");
  const std::string defmat(table.begin(), table.end());
  ASSERT_EQ(open_standard_display(), 0);
  for (const auto& [width, height] : {std::pair{160, 100}, {320, 200}, {640, 480}, {1280, 800}})
    for (uint8_t job = 1; job <= jobs; ++job) {
      SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height) + ", paint job " + std::to_string(job));
      // The picture size is held in globals, so it is set before the first render and left alone
      // until render_frame has drawn the second picture.
      render_width = static_cast<int16_t>(width);
      render_height = static_cast<int16_t>(height);
      const RenderResult fans = render_job_from_bytes(archive, defmat, job);
      ASSERT_EQ(fans.car, LoadStatus::ok);
      const std::vector<uint32_t> drawn = image_test::pixels_of<uint32_t>(fans.image.get());
      const auto background = std::count(drawn.begin(), drawn.end(), drawn[0]);  // the corner's colour
      // Keeps two empty pictures from passing as equal: at 160 x 100 the corner's colour must fill
      // fewer than 15200 of the 16000 pixels.
      ASSERT_LT(background, static_cast<std::ptrdiff_t>(drawn.size() * 19 / 20)) << "the body hardly shows";
      // The model's own triangles, each as the engine draws it (the record
      // turns its corners clockwise) in the material of this paint job.
      std::multimap<StoredTriangle, Primitive> mine;
      for (size_t t = 0; t < body.triangles.size(); ++t) {
        const ImportMaterial& m = materials[static_cast<size_t>(material_of[t])];
        // The last two corners change places, {a, b, c} to {a, c, b}, which reverses the winding.
        const Corners c = {index_of(body.triangles[t][0]), index_of(body.triangles[t][2]),
                           index_of(body.triangles[t][1])};
        Primitive p{};
        p.type = kTriangle;
        // The store counts vertices from 1, while index_of and the keys count from 0, hence the +
        // 1 here and the - 1 when the loaded triangle's key is made.
        for (size_t k = 0; k < 3; ++k) p.vertex[k] = c[k] + 1;
        p.front_material = m.paint_jobs[job - 1];
        p.back_material = m.double_sided ? p.front_material : int16_t{-1};
        mine.insert({{turned(c), p.front_material, p.back_material, 0}, p});
      }
      // In the order the fans drew them, in place of theirs.
      const ShapeEntry& shape = shapes[1];
      ASSERT_EQ(shape.num_primitives, static_cast<int16_t>(body.triangles.size()));
      // Each loaded triangle is replaced in its own slot, so the drawing order stays that of the
      // fans. Erasing the match uses each model triangle once; as the counts are equal, finding a
      // match for all of them proves the two sets the same.
      for (int k = 0; k < shape.num_primitives; ++k) {
        Primitive& loaded = primitives[shape.first_primitive + k];
        const StoredTriangle key{turned({loaded.vertex[0] - 1, loaded.vertex[1] - 1, loaded.vertex[2] - 1}),
                                 loaded.front_material, loaded.back_material, loaded.layer};
        const auto it = mine.find(key);
        ASSERT_NE(it, mine.end()) << "loaded triangle " << k << " is none of the model's";
        loaded = it->second;
        mine.erase(it);
      }
      // Draws from the altered store; loading the record again at this point would undo the
      // replacement.
      render_frame();
      EXPECT_EQ(image_test::pixels_of<uint32_t>(target_image), drawn);
    }
  close_display();
}

// A grid whose triangles take two materials in turn: each triangle's
// neighbours across its edges are of the other, so when the two may not
// share a fan, none can.
TEST(FanPacking, OnlyTrianglesOfTheSameMaterialInEveryJobAndTheSameSidesShareAFan) {
  TriangleBody grid;
  constexpr int kAcross = 15, kAlong = 17;  // 255 vertices, 448 triangles
  for (int i = 0; i < kAcross; ++i)
    for (int j = 0; j < kAlong; ++j)
      grid.vertices.push_back({static_cast<int16_t>(4 * i - 28), static_cast<int16_t>(6 * j - 48), 20});
  std::vector<int> in_turn;
  for (int i = 0; i + 1 < kAcross; ++i)
    for (int j = 0; j + 1 < kAlong; ++j) {
      // Vertex (i, j) has number i * 17 + j. The first cell gives {0, 17, 18} and {0, 18, 1},
      // which share the diagonal 0-18 and have the same winding.
      const int a = i * kAlong + j, b = a + kAlong;
      grid.triangles.push_back({a, b, b + 1});
      grid.triangles.push_back({a, b + 1, a + 1});
      in_turn.push_back(0);
      in_turn.push_back(1);
    }
  const ImportMaterial body{.name = "mat1", .paint_jobs = {1, 2}};
  struct Case {
    const char* name;
    ImportMaterial other;
    bool fits;
  };
  const Case cases[] = {
      {"one material", body, true},
      {"the same in paint job 1, not in 2", {.name = "mat1", .paint_jobs = {1, 3}}, false},
      {"one side and two", {.name = "mat1", .double_sided = true, .paint_jobs = {1, 2}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The first case also has two entries, used in turn, but with equal contents: it fits only if
    // materials are compared by what they hold and not by their index.
    const std::vector<ImportMaterial> materials = {body, c.other};
    std::vector<uint8_t> record;
    std::string error;
    const bool built = build_record_with_paint_jobs(object_of(grid, in_turn), materials, kDefaultMetresPerUnit, {},
                                                    2, record, error);
    EXPECT_EQ(built, c.fits) << error;
    if (!c.fits) {
      // When no two triangles can share a fan, all 448 stay primitives of their own, and that is
      // the count in the message.
      EXPECT_EQ(error, "object \"body\": 448 primitives, more than the 255 a shape record holds (try --fit to "
                       "simplify it into one record, or split the object)");
    }
  }
}

// Packing starts past 255 primitives: below, an object's triangles are its
// primitives one for one, in its order.
TEST(FanPacking, AnObjectThatFitsKeepsItsTriangles) {
  const TriangleBody body = ellipsoid_body(8, 16, {0, 0, 19}, {26, 54, 13});
  ASSERT_EQ(body.triangles.size(), 224u);
  std::vector<uint8_t> record;
  std::string error;
  ASSERT_TRUE(build_record(object_of(body, std::vector<int>(body.triangles.size(), 0)), {{.name = "mat1", .paint_jobs = {}}},
                           kDefaultMetresPerUnit, record, error))
      << error;
  const ShapeRecordView view = view_shape_record(record);
  const std::vector<RecordPrimitive> held = held_primitives(view);
  ASSERT_EQ(held.size(), body.triangles.size());
  for (size_t t = 0; t < held.size(); ++t) {
    ASSERT_EQ(held[t].type, kTriangle) << t;
    const Corners& c = body.triangles[t];
    for (size_t k = 0; k < 3; ++k) {
      const RecordVertex v = record_vertex(view, held[t].indices[k]);
      // (3 - k) % 3 gives 0, 2, 1 for k = 0, 1, 2: the record keeps the first corner and swaps the
      // other two. Comparing without turned also pins the corner each triangle starts at.
      const RecordVertex& w = body.vertices[static_cast<size_t>(c[(3 - k) % 3])];
      EXPECT_TRUE(v.x == w.x && v.y == w.y && v.z == w.z) << "triangle " << t << " corner " << k;
    }
  }
}

}  // namespace
