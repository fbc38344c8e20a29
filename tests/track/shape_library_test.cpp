/*
 * Builds small shape archives in memory, loads them through the shape library and checks what
 * lands in the global shape, vertex and primitive tables. The loads and the two clone calls append
 * to those shared tables and move their counters, so the numbers expected in a test depend on what
 * it loaded or cloned before. Slots count from 1: the first shape starts at vertex 1 and primitive
 * 1, the next one just after its last. The limit tests set the counters by hand to reach a nearly
 * full store without filling it.
 */
#include "track/shape_library.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "scene/scene_store.h"
#include "scene/shape_loader.h"
#include "tests/support/archive_builder.h"
#include "tests/support/race_builder.h"
#include "tests/support/shape_tables.h"

namespace {

// The tables are global and outlive a test, so they are emptied before each one; without that the
// fixed slot numbers below would depend on which tests ran earlier.
class ShapeLibrary : public ::testing::Test {
 protected:
  void SetUp() override { clear_shape_tables(); }
};

// A shape of n vertices on the line x = tag and one primitive per vertex
// whose material is tag (job 1) or tag + 100 (job 2), so every shape and
// every paint job can be told apart.
ArchiveShape tagged(int tag, int n = 2) {
  // The leading 2 is the number of paint jobs, and each primitive must list that many materials.
  // Materials are bytes, so a tag may be at most 155 for tag + 100 to fit; the largest used here
  // is 101.
  ArchiveShape s{2, {}, {}};
  for (int k = 0; k < n; ++k) {
    // Record coordinates are in 1/512 units, so the loaded x is tag / 512.0 and the loaded z is k.
    // With n = 3 the heights are 0, 1 and 2.
    s.vertices.push_back({static_cast<int16_t>(tag), static_cast<int16_t>(k), static_cast<int16_t>(512 * k)});
    s.primitives.push_back({1, 0, {static_cast<uint8_t>(tag), static_cast<uint8_t>(tag + 100)}, {static_cast<uint8_t>(k)}});
  }
  return s;
}

// Checks the ranges of a shape made by tagged() and samples only its first vertex and first
// primitive. The material test expects tag itself, so it holds for shapes loaded with paint job 1.
void expect_shape(int index, int tag, int first_vertex, int first_primitive, int n) {
  SCOPED_TRACE("shape " + std::to_string(index));
  const ShapeEntry& s = shapes[index];
  EXPECT_EQ(s.first_vertex, first_vertex);
  EXPECT_EQ(s.num_vertices, n);
  EXPECT_EQ(s.first_primitive, first_primitive);
  EXPECT_EQ(s.num_primitives, n);
  // An empty shape's first_vertex and first_primitive name the next free slot, which holds nothing
  // of that shape, so the tables are not looked at.
  if (n > 0) {
    EXPECT_EQ(shape_vertices[first_vertex].x, tag / 512.0);
    EXPECT_EQ(primitives[first_primitive].front_material, tag);
  }
}

// The tag passed on is 0 and goes unused, because n is 0. An empty shape takes up no vertices or
// primitives but still has a centre height, 5.0.
void expect_empty_shape(int index, int first_vertex, int first_primitive) {
  expect_shape(index, 0, first_vertex, first_primitive, 0);
  EXPECT_EQ(shapes[index].centre_height, 5.0);
}

TEST_F(ShapeLibrary, LoadsEveryEntryInDirectoryOrder) {
  // Names are not looked at: "car1" loads like any other entry.
  const std::vector<uint8_t> archive = archive_of_shapes({"aaaa", "car1", "zz"}, {tagged(1, 3), tagged(2, 1), tagged(3, 2)});
  // The shapes hold 3, 1 and 2 vertices, so they start at 1, 1 + 3 = 4 and 4 + 1 = 5, and 6 are
  // used in the end. Primitives number the same way, one per vertex.
  const LibraryLoad load = load_shape_library_from_bytes(archive, 1);
  EXPECT_TRUE(load.found);
  EXPECT_EQ(load.entries, 3);
  EXPECT_EQ(load.empty_entries, 0);
  EXPECT_EQ(load.limit, nullptr);
  EXPECT_EQ(shape_count, 3);
  expect_shape(1, 1, 1, 1, 3);
  expect_shape(2, 2, 4, 4, 1);
  expect_shape(3, 3, 5, 5, 2);
  EXPECT_EQ(vertex_count, 6);
  EXPECT_EQ(primitive_count, 6);
  EXPECT_EQ(shapes[1].centre_height, 1.0);  // z from 0 to 2

  // After one shape the same archive numbers from 2, and the paint job
  // chooses the materials as for a car.
  clear_shape_tables();
  ASSERT_EQ(load_car_shape_from_bytes(archive_of_shapes({"car1"}, {tagged(9, 1)}), 1), LoadStatus::ok);
  // The car shape took vertex 1 and primitive 1. The library's primitives are then 2 to 4, 5, and
  // 6 to 7, which puts shape 4 at primitive 6; paint job 2 gives tag 1 the material 101.
  EXPECT_EQ(load_shape_library_from_bytes(archive, 2).entries, 3);
  EXPECT_EQ(shape_count, 4);
  EXPECT_EQ(shapes[2].first_vertex, 2);
  EXPECT_EQ(shapes[4].first_primitive, 6);
  EXPECT_EQ(primitives[2].front_material, 101);
  // No clearing here: this load adds shapes 5 to 7 after the four already present, so shape 5
  // begins at primitive 8.
  EXPECT_EQ(load_shape_library_from_bytes(archive, -128).entries, 3);  // position 128 of 2: material 0
  EXPECT_EQ(primitives[shapes[5].first_primitive].front_material, 0);
}

TEST_F(ShapeLibrary, BrokenEntriesBecomeEmptyShapesInTheirPlace) {
  std::vector<uint8_t> archive =
      archive_of_shapes({"a", "b", "c", "d"}, {tagged(1), tagged(2), tagged(3), tagged(4)});
  // The second argument of archive_offset_position counts entries from 1, so 2 is "b" and 3 is
  // "c".
  put_le32(archive, archive_offset_position(4, 2), 1 << 30);  // beyond the file
  put_le32(archive, archive_offset_position(4, 3), -1000);  // before its start
  archive.pop_back();  // the last record is cut short
  const LibraryLoad load = load_shape_library_from_bytes(archive, 1);
  EXPECT_EQ(load.entries, 4);
  EXPECT_EQ(load.empty_entries, 3);
  EXPECT_EQ(load.limit, nullptr);
  expect_shape(1, 1, 1, 1, 2);
  // The one good shape used slots 1 and 2. The broken entries add nothing, so all three report 3
  // as their first vertex and primitive, while still keeping their own shape numbers.
  expect_empty_shape(2, 3, 3);
  expect_empty_shape(3, 3, 3);
  expect_empty_shape(4, 3, 3);
  EXPECT_EQ(vertex_count, 2);
  EXPECT_EQ(primitive_count, 2);
}

TEST_F(ShapeLibrary, ArchiveCutAtAnyLengthLoadsWhatIsWhole) {
  const std::vector<ArchiveShape> records = {tagged(1, 3), tagged(2, 1), tagged(3, 2)};
  const std::vector<uint8_t> full = archive_of_shapes({"a", "b", "c"}, records);
  // Where each record ends, and where its directory offset ends.
  std::vector<size_t> record_end;
  size_t at = archive_data_start(3);
  // Keeps a running sum: at moves past each record in turn, and the value pushed is the position
  // just after that record's last byte.
  for (const ArchiveShape& r : records) record_end.push_back(at += shape_record_bytes(r).size());
  for (size_t length = 0; length <= full.size(); ++length) {
    SCOPED_TRACE("cut at " + std::to_string(length));
    clear_shape_tables();
    const std::vector<uint8_t> cut(full.begin(), full.begin() + static_cast<long>(length));
    const LibraryLoad load = load_shape_library_from_bytes(cut, 1);
    ASSERT_TRUE(shape_ranges_valid());
    // Below 6 bytes no entries are counted. From 6 on all three are, even if the cut falls inside
    // the directory, and those that cannot be read become empty shapes.
    if (length < 6) {
      EXPECT_EQ(load.entries, 0);
      EXPECT_EQ(shape_count, 0);
      continue;
    }
    int whole = 0;
    for (int i = 0; i < 3; ++i) {
      if (length >= record_end[i]) ++whole;  // its offset lies before it
    }
    EXPECT_EQ(load.entries, 3);
    EXPECT_EQ(load.empty_entries, 3 - whole);
    EXPECT_EQ(shape_count, 3);
    // Records lie in directory order, so the whole ones are the first ones, and shapes 1 to whole
    // can be matched with records 0 to whole - 1.
    for (int i = 0; i < whole; ++i) EXPECT_EQ(size_t(shapes[i + 1].num_vertices), records[i].vertices.size());
  }
}

TEST_F(ShapeLibrary, StopsAtOneHundredEntries) {
  std::vector<std::string> names(101, "x");
  std::vector<ArchiveShape> records;
  for (int k = 1; k <= 101; ++k) records.push_back(tagged(k, 1));
  const LibraryLoad load = load_shape_library_from_bytes(archive_of_shapes(names, records), 1);
  EXPECT_EQ(load.entries, 100);
  ASSERT_NE(load.limit, nullptr);
  EXPECT_STREQ(load.limit, "100 entries");
  EXPECT_EQ(shape_count, 100);
  expect_shape(100, 100, 100, 100, 1);  // read through the directory of 101
}

TEST_F(ShapeLibrary, StopsAtTheStoreCapacities) {
  std::vector<uint8_t> archive = archive_of_shapes({"a", "b", "c"}, {tagged(1, 3), tagged(2, 3), tagged(3, 1)});
  // Counters before the load, entries expected to fit, and the limit reported. The archive needs
  // 3, 3 and 1 vertices and as many primitives. With 5 vertices free the first shape leaves 2, too
  // few for the second. With 6 of both free two shapes fit exactly, and the third lacks both,
  // where the vertices are the limit named. The last case fits to the last slot in all three
  // tables, so there is no limit.
  struct Case {
    int16_t shapes;
    int32_t vertices;
    int32_t primitives;
    int16_t entries;
    const char* limit;
  } cases[] = {
      {kMaxShapes - 1, 0, 0, 1, "512 shapes"},
      {0, kMaxShapeVertices - 5, 0, 1, "100000 vertices"},
      {0, 0, kMaxPrimitives - 3, 1, "100000 primitives"},
      {0, kMaxShapeVertices - 6, kMaxPrimitives - 6, 2, "100000 vertices"},
      {kMaxShapes - 3, kMaxShapeVertices - 7, kMaxPrimitives - 7, 3, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.shapes) + " shapes, " + std::to_string(c.vertices) + " vertices, " +
                 std::to_string(c.primitives) + " primitives");
    clear_shape_tables();
    shape_count = c.shapes;
    vertex_count = c.vertices;
    primitive_count = c.primitives;
    const LibraryLoad load = load_shape_library_from_bytes(archive, 1);
    EXPECT_EQ(load.entries, c.entries);
    EXPECT_EQ(shape_count, c.shapes + c.entries);
    if (c.limit == nullptr) {
      EXPECT_EQ(load.limit, nullptr);
    } else {
      ASSERT_NE(load.limit, nullptr);
      EXPECT_STREQ(load.limit, c.limit);
    }
    EXPECT_LE(vertex_count, kMaxShapeVertices);
    EXPECT_LE(primitive_count, kMaxPrimitives);
  }

  // An empty entry needs a shape slot too.
  clear_shape_tables();
  // One slot is left and the first entry takes it. The second is broken and would need no
  // vertices, yet the load stops there.
  shape_count = kMaxShapes - 1;
  put_le32(archive, archive_offset_position(3, 2), 1 << 30);
  const LibraryLoad load = load_shape_library_from_bytes(archive, 1);
  EXPECT_EQ(load.entries, 1);
  ASSERT_NE(load.limit, nullptr);
  EXPECT_STREQ(load.limit, "512 shapes");
}

TEST_F(ShapeLibrary, MissingFileLoadsNothing) {
  ASSERT_EQ(load_car_shape_from_bytes(archive_of_shapes({"car1"}, {tagged(1)}), 1), LoadStatus::ok);
  const ShapeCounters before = shape_counters();
  const LibraryLoad load = load_shape_library("/nonexistent/polysnap/library.3sh", 1);
  EXPECT_FALSE(load.found);
  EXPECT_EQ(load.entries, 0);
  EXPECT_EQ(shape_counters(), before);

  // The process id keeps test runs going on at the same time from writing the same file.
  const std::string file = (std::filesystem::temp_directory_path() /
                            ("polysnap_library_" + std::to_string(::getpid()) + ".3sh")).string();
  ASSERT_TRUE(write_bytes_file(file, archive_of_shapes({"a", "b"}, {tagged(5), tagged(6)})));
  EXPECT_EQ(load_shape_library(file, 1).entries, 2);
  std::filesystem::remove(file);
  // The failed load used no numbers: the car has vertices 1 and 2, "a" has 3 and 4, and "b" starts
  // at 5.
  expect_shape(3, 6, 5, 5, 2);
}

// Three vertices (2, y, 1) for y = 0, 1, 2, and one whose result shows both
// the constant one step below 0.44 and the order of the operations.
ArchiveShape shear_fixture() {
  // Shearing gives z + 0.44 * (1 - y), so y = 0, 1, 2 turn z = 1 into 1.44, 1.0 and 0.56. The last
  // vertex has y = -4.533203125 and z = -1.171875, which comes to about 1.262734375; the exact
  // comparison in the test below depends on its last digits.
  ArchiveShape s{1, {{1024, 0, 512}, {1024, 512, 512}, {1024, 1024, 512}, {7, -2321, -600}}, {}};
  s.primitives.push_back({3, 1, {19}, {0, 1, 2}});
  return s;
}

TEST_F(ShapeLibrary, ShearedCloneHasItsOwnVerticesAndSharesPrimitives) {
  ASSERT_EQ(load_shape_library_from_bytes(archive_of_shapes({"s"}, {shear_fixture()}), 1).entries, 1);
  // Set by hand so that the check on the clone shows the height is taken from the source entry.
  shapes[1].centre_height = 3.25;
  ASSERT_TRUE(clone_shape_sheared(1));
  EXPECT_EQ(shape_count, 2);
  EXPECT_EQ(primitive_count, 1);
  EXPECT_EQ(vertex_count, 8);
  const ShapeEntry& n = shapes[2];
  EXPECT_EQ(n.first_vertex, 5);
  EXPECT_EQ(n.num_vertices, 4);
  EXPECT_EQ(n.first_primitive, 1);
  EXPECT_EQ(n.num_primitives, 1);
  EXPECT_EQ(n.centre_height, 3.25);
  const double z[] = {1.44, 1.0, 0.56, 1.2627343749999997};
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE("vertex " + std::to_string(k));
    EXPECT_EQ(shape_vertices[5 + k].x, shape_vertices[1 + k].x);
    EXPECT_EQ(shape_vertices[5 + k].y, shape_vertices[1 + k].y);
    EXPECT_EQ(shape_vertices[5 + k].z, z[k]);
  }
  EXPECT_EQ(shape_vertices[1].z, 1.0);  // the source is left alone
}

TEST_F(ShapeLibrary, RecolouredCloneSharesVerticesAndMovesThreeMaterials) {
  ArchiveShape s{1, {{0, 0, 0}}, {}};
  // Front materials 18 to 22, two-sided where the back is the same.
  for (uint8_t m = 18; m <= 22; ++m) s.primitives.push_back({1, 1, {m}, {0}});
  s.primitives.push_back({1, 0, {20}, {0}});  // one-sided: back -1
  ASSERT_EQ(load_shape_library_from_bytes(archive_of_shapes({"s"}, {s}), 1).entries, 1);
  // Slot 2 is the one the clone will take. Unlike the sheared clone, the recoloured one does not
  // write the centre height, so this value must survive.
  shapes[2].centre_height = 6.5;  // whatever the slot holds stays
  ASSERT_TRUE(clone_shape_recoloured(1, 3));
  EXPECT_EQ(shape_count, 2);
  EXPECT_EQ(vertex_count, 1);
  EXPECT_EQ(primitive_count, 12);
  const ShapeEntry& n = shapes[2];
  EXPECT_EQ(n.first_vertex, 1);
  EXPECT_EQ(n.num_vertices, 1);
  EXPECT_EQ(n.first_primitive, 7);
  EXPECT_EQ(n.num_primitives, 6);
  EXPECT_EQ(n.centre_height, 6.5);
  // Only 19, 20 and 21 move, here by 3 to 22, 23 and 24; 18 and 22 stay. A source 22 and a moved
  // 19 therefore both end as 22. A back of -1 stays -1, so one-sided primitives remain one-sided.
  const int16_t front[] = {18, 22, 23, 24, 22, 23};
  const int16_t back[] = {18, 22, 23, 24, 22, -1};
  for (int k = 0; k < 6; ++k) {
    SCOPED_TRACE("primitive " + std::to_string(k));
    EXPECT_EQ(primitives[7 + k].front_material, front[k]);
    EXPECT_EQ(primitives[7 + k].back_material, back[k]);
    EXPECT_EQ(primitives[7 + k].type, primitives[1 + k].type);
    EXPECT_EQ(primitives[7 + k].vertex[0], primitives[1 + k].vertex[0]);
    EXPECT_EQ(primitives[1 + k].front_material, 18 + (k < 5 ? k : 2));  // the source is left alone
  }

  // The 16-bit fields wrap.
  ASSERT_TRUE(clone_shape_recoloured(1, 32767));
  EXPECT_EQ(primitives[14].front_material, -32750);
  EXPECT_EQ(primitives[16].back_material, -32748);

  // A recoloured copy of a sheared copy shares the sheared vertices.
  ASSERT_TRUE(clone_shape_sheared(1));
  ASSERT_TRUE(clone_shape_recoloured(4, -1));
  EXPECT_EQ(shapes[5].first_vertex, shapes[4].first_vertex);
  EXPECT_EQ(shapes[5].first_vertex, 2);
  EXPECT_EQ(primitives[shapes[5].first_primitive + 1].front_material, 18);
  EXPECT_TRUE(shape_ranges_valid());
}

TEST_F(ShapeLibrary, ClonesRefuseAFullStoreOrAMissingSource) {
  ASSERT_EQ(load_shape_library_from_bytes(archive_of_shapes({"s"}, {shear_fixture()}), 1).entries, 1);
  // The source has 4 vertices and 1 primitive. A sheared clone needs a shape slot and 4 vertices,
  // a recoloured one a shape slot and 1 primitive, so a full vertex table stops only the first and
  // a full primitive table only the second. Valid sources run from 1 to shape_count.
  struct Case {
    const char* what;
    int16_t shapes;
    int32_t vertices;
    int32_t primitives;
    int16_t source;
    bool sheared;
    bool recoloured;
  } cases[] = {
      {"room", 1, 4, 1, 1, true, true},
      {"shape table full", kMaxShapes, 4, 1, 1, false, false},
      {"vertices full", 1, kMaxShapeVertices - 3, 1, 1, false, true},
      {"primitives full", 1, 4, kMaxPrimitives, 1, true, false},
      {"source 0", 1, 4, 1, 0, false, false},
      {"source beyond the count", 1, 4, 1, 2, false, false},
      {"negative source", 1, 4, 1, -1, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (bool sheared : {true, false}) {
      // Set again for each kind of clone, since one that succeeds moves the counters. They never
      // go below what shape 1 uses, so a clone is written after the source and leaves it intact
      // for the next case.
      shape_count = c.shapes;
      vertex_count = c.vertices;
      primitive_count = c.primitives;
      const ShapeCounters before = shape_counters();
      const bool made = sheared ? clone_shape_sheared(c.source) : clone_shape_recoloured(c.source, 1);
      EXPECT_EQ(made, sheared ? c.sheared : c.recoloured) << (sheared ? "sheared" : "recoloured");
      if (!made) {
        EXPECT_EQ(shape_counters(), before);
      }
    }
  }
}

// From a file the library holds its directory and one record at a time;
// it loads what the same bytes in memory load, and a file's claimed size
// costs nothing.
TEST_F(ShapeLibrary, FileLoadsAsItsBytesDo) {
  const std::string dir = make_scratch_directory("ps_library_file_");
  const std::string file = dir + "/lib";
  const std::vector<uint8_t> full = archive_of_shapes({"a", "b", "c"}, {tagged(1, 3), tagged(2, 1), tagged(3, 2)});
  std::vector<std::vector<uint8_t>> archives;
  for (size_t length = 0; length <= full.size(); length += 5) archives.emplace_back(full.begin(), full.begin() + static_cast<long>(length));
  archives.push_back(full);
  // Changes only the copy just pushed; full stays as it was for the test of the extended file.
  put_le32(archives.back(), archive_offset_position(3, 2), INT32_MAX);
  for (const std::vector<uint8_t>& bytes : archives) {
    clear_shape_tables();
    const LibraryLoad from_bytes = load_shape_library_from_bytes(bytes, 1);
    const ShapeCounters made = shape_counters();
    // Both loads must start from empty tables, or the counters of the second would include the
    // shapes of the first.
    clear_shape_tables();
    ASSERT_TRUE(write_bytes_file(file, bytes));
    const LibraryLoad from_file = load_shape_library(file, 1);
    ASSERT_EQ(from_file.entries, from_bytes.entries) << bytes.size() << " bytes";
    ASSERT_EQ(from_file.empty_entries, from_bytes.empty_entries) << bytes.size() << " bytes";
    ASSERT_EQ(shape_counters(), made) << bytes.size() << " bytes";
  }
  ASSERT_TRUE(write_bytes_file(file, full));
  // The file now claims 2^40 bytes, so reading it whole into memory would not be practical; the
  // three entries must load from their own offsets.
  ASSERT_TRUE(extend_file(file, uint64_t{1} << 40));
  clear_shape_tables();
  EXPECT_EQ(load_shape_library(file, 1).entries, 3);
#if !defined(_WIN32)
  // Opening a FIFO for reading normally waits for a writer, and there is none here, so the loader
  // has to report it as not found without blocking.
  ASSERT_EQ(::mkfifo((dir + "/fifo").c_str(), 0600), 0);
  EXPECT_FALSE(load_shape_library(dir + "/fifo", 1).found);
#endif
  remove_directory_tree(dir);
}

}  // namespace
