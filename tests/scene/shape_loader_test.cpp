#include "scene/shape_loader.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "scene/scene_store.h"
#include "tests/support/archive_builder.h"
#include "tests/support/race_builder.h"
#include "tests/support/shape_tables.h"

namespace {

class ShapeLoader : public ::testing::Test {
 protected:
  void SetUp() override { clear_shape_tables(); }
};

// Material bytes that tell their paint-job position apart: job k of
// primitive n is 10 * n + k.
std::vector<uint8_t> mats(int n) {
  return {static_cast<uint8_t>(10 * n + 1), static_cast<uint8_t>(10 * n + 2), static_cast<uint8_t>(10 * n + 3)};
}

// Every kind of primitive record, with flags that cover sidedness and the
// sign of the layer, and values the loader must keep unchecked.
ArchiveShape every_kind() {
  ArchiveShape s;
  s.paint_jobs = 3;
  s.vertices = {{512, 256, -1024}, {-3, 7, 100}, {32767, -32768, 5}, {1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
  s.primitives = {
      {1, 0x00, mats(1), {2}},
      {2, 0x01, mats(2), {0, 1}},
      {3, 0x05, mats(3), {0, 1, 2}},
      {5, 0x81, mats(4), {4, 0, 2, 1, 3}},
      {11, 0xFE, mats(5), {3, 4}},
      {12, 0x02, mats(6), {0, 1, 2, 3, 4, 5}},
      {0, 0x00, mats(7), {}},
      {13, 0x00, mats(8), {}},
      {-128, 0x00, mats(9), {}},
      {3, 0x00, {250, 250, 250}, {200, 0, 1}},  // index beyond V, material beyond the table
  };
  return s;
}

ArchiveShape one_triangle(int16_t z = 0) {
  return ArchiveShape{1, {{0, 0, z}, {1, 0, z}, {0, 1, z}}, {{3, 0, {9}, {0, 1, 2}}}};
}

struct Expected {
  int8_t type;
  std::array<int32_t, 6> vertex;
  int16_t front;
  int16_t back;
  int8_t layer;
};

TEST_F(ShapeLoader, LoadsEveryKindOfPrimitiveAsWritten) {
  // Decoys around the real entry: an upper-case name, and a second "car1"
  // behind the first.
  const std::vector<uint8_t> archive = archive_of_shapes(
      {"car0", "CAR1", "car1", "car1"}, {one_triangle(1), one_triangle(2), every_kind(), one_triangle(3)});
  ASSERT_EQ(load_car_shape_from_bytes(archive, 2), LoadStatus::ok);

  ASSERT_EQ(shape_count, 1);
  const ShapeEntry& shape = shapes[1];
  EXPECT_EQ(shape.first_vertex, 1);
  EXPECT_EQ(shape.num_vertices, 6);
  EXPECT_EQ(shape.first_primitive, 1);
  EXPECT_EQ(shape.num_primitives, 12);  // ten records, the pentagon adds two
  EXPECT_EQ(vertex_count, 6);
  EXPECT_EQ(primitive_count, 12);

  // Stored x, z, y in the file; x, y, z in the store.
  EXPECT_EQ(shape_vertices[1].x, 1.0);
  EXPECT_EQ(shape_vertices[1].y, 0.5);
  EXPECT_EQ(shape_vertices[1].z, -2.0);
  EXPECT_EQ(shape_vertices[3].x, 32767 / 512.0);
  EXPECT_EQ(shape_vertices[3].y, -64.0);

  const Expected expected[] = {
      {1, {3, 0, 0, 0, 0, 0}, 12, -1, 0},
      {2, {1, 2, 0, 0, 0, 0}, 22, 22, 0},
      {3, {1, 2, 3, 0, 0, 0}, 32, 32, 2},
      {3, {5, 1, 3, 0, 0, 0}, 42, 42, -64},
      {3, {5, 3, 2, 0, 0, 0}, 42, 42, -64},
      {3, {5, 2, 4, 0, 0, 0}, 42, 42, -64},
      {11, {4, 5, 0, 0, 0, 0}, 52, -1, -1},
      {12, {1, 2, 3, 4, 5, 6}, 62, -1, 1},
      {0, {0, 0, 0, 0, 0, 0}, 72, -1, 0},
      {13, {0, 0, 0, 0, 0, 0}, 82, -1, 0},
      {-128, {0, 0, 0, 0, 0, 0}, 92, -1, 0},
      {3, {201, 1, 2, 0, 0, 0}, 250, -1, 0},
  };
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE("primitive " + std::to_string(i + 1));
    const Primitive& p = primitives[i + 1];
    const Expected& e = expected[i];
    EXPECT_EQ(p.type, e.type);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(p.vertex[k], e.vertex[k]) << "vertex " << k + 1;
    EXPECT_EQ(p.front_material, e.front);
    EXPECT_EQ(p.back_material, e.back);
    EXPECT_EQ(p.layer, e.layer);
    EXPECT_EQ(p.shade, 0);
    EXPECT_EQ(p.facing, 0);
  }
}

TEST_F(ShapeLoader, AppendsBehindWhatIsLoadedAndLeavesNoStaleFields) {
  const std::vector<uint8_t> archive = archive_of_shapes({"car1"}, {every_kind()});
  ASSERT_EQ(load_car_shape_from_bytes(archive, 1), LoadStatus::ok);
  // The wheel's six slots now hold indices; after a reset a triangle that
  // lands in the same slot must not keep them.
  reset_shapes();
  ASSERT_EQ(load_car_shape_from_bytes(archive_of_shapes({"car1"}, {one_triangle()}), 1), LoadStatus::ok);
  ASSERT_EQ(load_car_shape_from_bytes(archive, 1), LoadStatus::ok);
  EXPECT_EQ(shape_count, 2);
  EXPECT_EQ(shapes[2].first_vertex, 4);
  EXPECT_EQ(shapes[2].first_primitive, 2);
  EXPECT_EQ(vertex_count, 9);
  EXPECT_EQ(primitive_count, 13);
  // The sphere now in the wheel's old slot uses two of the six.
  EXPECT_EQ(primitives[8].type, kSphere);
  EXPECT_EQ(primitives[8].vertex[2], 0);
  EXPECT_EQ(primitives[8].vertex[5], 0);
  EXPECT_TRUE(shape_ranges_valid());
}

TEST(MaterialPosition, FollowsThePaintJobRule) {
  struct Case {
    uint8_t paint_job;
    uint8_t paint_jobs;
    int position;
  } cases[] = {
      {1, 3, 1},     {3, 3, 3},     {2, 3, 2},
      {4, 3, 1},     // above J selects job 1
      {0, 3, 0},     // position 0 has no byte
      {1, 0, 0},     {5, 0, 0},     // no paint jobs: always material 0
      {0x80, 200, 128},  // -128 is not above J, then position 128
      {0x80, 127, 0},    {0xFF, 255, 255},
      {127, 126, 1},     {127, 127, 127}, {127, 200, 127},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(material_position(c.paint_job, c.paint_jobs), c.position)
        << "paint job " << int(c.paint_job) << " of " << int(c.paint_jobs);
  }
}

TEST_F(ShapeLoader, NegativePaintJobReadsALateMaterialByte) {
  std::vector<uint8_t> many(200);
  for (size_t k = 0; k < many.size(); ++k) many[k] = static_cast<uint8_t>(k + 1);  // job k: byte k
  const ArchiveShape shape{200, {{0, 0, 0}}, {{1, 1, many, {0}}}};
  ASSERT_EQ(load_car_shape_from_bytes(archive_of_shapes({"car1"}, {shape}), 0x80), LoadStatus::ok);
  EXPECT_EQ(primitives[1].front_material, 128);
  EXPECT_EQ(primitives[1].back_material, 128);
  ASSERT_EQ(load_car_shape_from_bytes(archive_of_shapes({"car1"}, {shape}), 0xC9), LoadStatus::ok);  // -55: 201
  EXPECT_EQ(primitives[2].front_material, 0);
  EXPECT_EQ(primitives[2].back_material, 0);
}

TEST_F(ShapeLoader, CentreHeightStartsFromZeroAndTen) {
  struct Case {
    std::vector<int16_t> z;  // file units
    double centre;
  } cases[] = {
      {{}, 5.0},
      {{2 * 512, 12 * 512}, 7.0},
      {{12 * 512, 20 * 512}, 15.0},  // lowest stays 10
      {{-4 * 512, -2 * 512}, -2.0},  // highest stays 0
      {{3 * 512}, 3.0},              // one vertex moves both ends
      {{-512, 3 * 512, 1024}, 1.0},
  };
  for (const Case& c : cases) {
    clear_shape_tables();
    ArchiveShape shape{0, {}, {}};
    for (int16_t z : c.z) shape.vertices.push_back({0, 0, z});
    ASSERT_EQ(load_car_shape_from_bytes(archive_of_shapes({"car1"}, {shape}), 1), LoadStatus::ok);
    EXPECT_EQ(shapes[1].centre_height, c.centre) << c.z.size() << " vertices";
  }
}

TEST_F(ShapeLoader, SplitPolygonsMayExceedTheRecordCount) {
  ArchiveShape shape{1, {}, {}};
  for (int k = 0; k < 10; ++k) shape.vertices.push_back({int16_t(k), 0, 0});
  for (int k = 0; k < 255; ++k) shape.primitives.push_back({10, 0, {7}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}});
  ASSERT_EQ(load_car_shape_from_bytes(archive_of_shapes({"car1"}, {shape}), 1), LoadStatus::ok);
  EXPECT_EQ(shapes[1].num_primitives, 255 * 8);
  EXPECT_EQ(primitive_count, 255 * 8);
  const Primitive& last = primitives[255 * 8];
  EXPECT_EQ(last.vertex[0], 1);
  EXPECT_EQ(last.vertex[1], 9);
  EXPECT_EQ(last.vertex[2], 10);
}

// Sentinels behind the used part of every table, to show that a refused
// load writes nothing.
struct Guard {
  ShapeCounters counters;
  std::vector<uint8_t> after;
};

constexpr int kGuarded = 64;

Guard guard_tables() {
  std::memset(&shapes[shape_count + 1], 0x5A, sizeof(ShapeEntry) * std::min(kGuarded, kMaxShapes - shape_count));
  std::memset(&shape_vertices[vertex_count + 1], 0x5A, sizeof(ShapeVertex) * kGuarded);
  std::memset(&primitives[primitive_count + 1], 0x5A, sizeof(Primitive) * kGuarded);
  return Guard{shape_counters(), {}};
}

bool untouched(const Guard& g) {
  if (!(shape_counters() == g.counters)) return false;
  auto clean = [](const void* from, size_t bytes) {
    const auto* p = static_cast<const uint8_t*>(from);
    for (size_t i = 0; i < bytes; ++i) {
      if (p[i] != 0x5A) return false;
    }
    return true;
  };
  return clean(&shapes[shape_count + 1], sizeof(ShapeEntry) * std::min(kGuarded, kMaxShapes - shape_count)) &&
         clean(&shape_vertices[vertex_count + 1], sizeof(ShapeVertex) * kGuarded) &&
         clean(&primitives[primitive_count + 1], sizeof(Primitive) * kGuarded);
}

TEST_F(ShapeLoader, ArchiveCutAtAnyLengthIsRefusedCleanly) {
  ASSERT_EQ(load_car_shape_from_bytes(archive_of_shapes({"car1"}, {one_triangle()}), 1), LoadStatus::ok);
  // The car entry comes last, so every cut lies in its directory or record.
  const std::vector<uint8_t> full = archive_of_shapes({"wall", "car1"}, {one_triangle(), every_kind()});
  const Guard guard = guard_tables();
  for (size_t length = 0; length < full.size(); ++length) {
    const std::vector<uint8_t> cut(full.begin(), full.begin() + static_cast<long>(length));
    ASSERT_EQ(load_car_shape_from_bytes(cut, 1), LoadStatus::truncated) << "cut at " << length;
    ASSERT_TRUE(untouched(guard)) << "cut at " << length;
  }
  EXPECT_EQ(load_car_shape_from_bytes(full, 1), LoadStatus::ok);
}

TEST_F(ShapeLoader, RefusesArchivesWithoutACarOrWithOffsetsOutsideTheFile) {
  ASSERT_EQ(load_car_shape_from_bytes(archive_of_shapes({"car1"}, {one_triangle()}), 1), LoadStatus::ok);
  const Guard guard = guard_tables();

  EXPECT_EQ(load_car_shape_from_bytes(archive_of_shapes({"car2", "Car1", "car"}, {one_triangle(), one_triangle(), one_triangle()}), 1),
            LoadStatus::no_car_entry);
  std::vector<uint8_t> none = archive_of_shapes({}, {});
  EXPECT_EQ(load_car_shape_from_bytes(none, 1), LoadStatus::no_car_entry);
  put_le16(none, 4, -3);
  EXPECT_EQ(load_car_shape_from_bytes(none, 1), LoadStatus::no_car_entry);

  const std::vector<uint8_t> good = archive_of_shapes({"car1"}, {one_triangle()});
  const int32_t data_size = static_cast<int32_t>(good.size() - archive_data_start(1));
  for (int32_t offset : {data_size, data_size + 1, INT32_MAX, -15, INT32_MIN}) {
    std::vector<uint8_t> bad = good;
    put_le32(bad, archive_offset_position(1, 1), offset);
    EXPECT_EQ(load_car_shape_from_bytes(bad, 1), LoadStatus::truncated) << "offset " << offset;
  }
  EXPECT_TRUE(untouched(guard));

  // An offset back into the directory still lies in the file and is read as
  // it stands: from the count field, V = 1 and P = 0, J = 'c', the reserved
  // 'a', and one vertex of "r1" and the low half of the offset itself.
  std::vector<uint8_t> inside = good;
  put_le32(inside, archive_offset_position(1, 1), -10);
  EXPECT_EQ(load_car_shape_from_bytes(inside, 1), LoadStatus::ok);
  EXPECT_EQ(shapes[shape_count].num_vertices, 1);
  EXPECT_EQ(shapes[shape_count].num_primitives, 0);
  EXPECT_EQ(shape_vertices[vertex_count].z, -10 / 512.0);
}

TEST_F(ShapeLoader, RefusesAShapeTheStoreCannotHold) {
  // One pentagon record makes three triangles.
  const ArchiveShape pentagon{1, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 2, 0}}, {{5, 0, {4}, {0, 1, 2, 3, 4}}}};
  const std::vector<uint8_t> archive = archive_of_shapes({"car1"}, {pentagon});
  struct Case {
    int16_t shapes;
    int32_t vertices;
    int32_t primitives;
    LoadStatus status;
  } cases[] = {
      {kMaxShapes - 1, 0, 0, LoadStatus::ok},
      {kMaxShapes, 0, 0, LoadStatus::store_full},
      {1, kMaxShapeVertices - 5, 0, LoadStatus::ok},
      {1, kMaxShapeVertices - 4, 0, LoadStatus::store_full},
      {1, 0, kMaxPrimitives - 3, LoadStatus::ok},
      {1, 0, kMaxPrimitives - 2, LoadStatus::store_full},  // room for the record, not its split
  };
  for (const Case& c : cases) {
    clear_shape_tables();
    shape_count = c.shapes;
    vertex_count = c.vertices;
    primitive_count = c.primitives;
    const ShapeCounters before = shape_counters();
    EXPECT_EQ(load_car_shape_from_bytes(archive, 1), c.status)
        << c.shapes << " shapes, " << c.vertices << " vertices, " << c.primitives << " primitives";
    if (c.status != LoadStatus::ok) {
      EXPECT_EQ(shape_counters(), before);
    }
  }
}

TEST_F(ShapeLoader, ReadsTheFileAndReportsOneItCannotOpen) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("polysnap_loader_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string file = (dir / "car.3sh").string();
  ASSERT_TRUE(write_bytes_file(file, archive_of_shapes({"car1"}, {every_kind()})));

  EXPECT_EQ(load_car_shape((dir / "missing.3sh").string(), 1), LoadStatus::cannot_open);
  EXPECT_EQ(load_car_shape(dir.string(), 1), LoadStatus::cannot_open);  // a directory
  EXPECT_EQ(shape_count, 0);
  EXPECT_EQ(load_car_shape(file, 3), LoadStatus::ok);
  EXPECT_EQ(primitives[1].front_material, 13);
  std::filesystem::remove_all(dir);
}

// From a file the loader holds only the directory and one record, never
// what the file's size claims; what it makes must be what the bytes make.
TEST_F(ShapeLoader, FileReadsAsItsBytesDoWithoutHoldingTheFile) {
  const std::string dir = make_scratch_directory("ps_loader_file_");
  const std::string file = dir + "/car.3sh";
  const std::vector<uint8_t> full = archive_of_shapes({"wall", "car1"}, {one_triangle(), every_kind()});
  std::vector<std::vector<uint8_t>> archives;
  for (size_t length = 0; length <= full.size(); length += 3) archives.emplace_back(full.begin(), full.begin() + static_cast<long>(length));
  for (int32_t offset : {-10, INT32_MAX, INT32_MIN}) {
    archives.push_back(full);
    put_le32(archives.back(), archive_offset_position(2, 2), offset);
  }
  for (const std::vector<uint8_t>& bytes : archives) {
    clear_shape_tables();
    const LoadStatus from_bytes = load_car_shape_from_bytes(bytes, 2);
    const ShapeCounters made = shape_counters();
    const std::vector<Primitive> kept(primitives + 1, primitives + 1 + primitive_count);
    clear_shape_tables();
    ASSERT_TRUE(write_bytes_file(file, bytes));
    ASSERT_EQ(load_car_shape(file, 2), from_bytes) << bytes.size() << " bytes";
    ASSERT_EQ(car_paint_job_count(file), car_paint_job_count(bytes)) << bytes.size() << " bytes";
    ASSERT_EQ(shape_counters(), made);
    ASSERT_TRUE(kept.empty() || std::memcmp(kept.data(), primitives + 1, kept.size() * sizeof(Primitive)) == 0);
  }
  // A car followed by a sparse terabyte: read as the car alone.
  ASSERT_TRUE(write_bytes_file(file, full));
  ASSERT_TRUE(extend_file(file, uint64_t{1} << 40));
  clear_shape_tables();
  EXPECT_EQ(load_car_shape(file, 2), LoadStatus::ok);
  EXPECT_EQ(shape_count, 1);
  EXPECT_EQ(car_paint_job_count(file), car_paint_job_count(full));
  remove_directory_tree(dir);
}

}  // namespace
