/*
 * Checks the path from a track file to scene objects: translation text fills a table of
 * descriptions, file bytes fill a tile and a terrain grid, and placing walks both grids and
 * appends objects to the global table. Terrain objects come first and tile objects after them,
 * which is why a cell's terrain is expected at index 1. Angles and positions are compared as exact
 * doubles, so the expected values keep the order of operations. Placing appends to what is there,
 * so the tests set the object count before they place.
 */
#include "track/track.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "scene/scene_store.h"
#include "tests/support/race_builder.h"

namespace {

constexpr double P = 3.1415925000000002;

TEST(TileTranslation, LinesCommentsCodesAndReplacement) {
  TileTable table;
  // Spaces around code and text are dropped, and so is the text from "#" on. A line without a
  // colon is its own description under its leading number, as for 9. Codes outside 0 to 255 are
  // ignored, not wrapped: 65543 is 65536 + 7 and must leave 7 alone.
  read_tile_translation(
      "  7 : 45w  # comment\r"
      "# whole line comment\n"
      "   \n"
      "8:1\r\n"
      "8:  2;3r1\n"          // replaces the line before
      "9 no colon\n"
      "&H0A:hex\n"
      "10 : a:b\n"           // first ":" only
      "65543:wrapped\n"      // not 7
      "-1:negative\n"
      "256:too big\n"
      "11:\n"
      "12\t: tab\n"
      "x:13\n",              // no digits: code 0
      table);
  EXPECT_EQ(table.description[7], "45w");
  EXPECT_EQ(table.description[8], "2;3r1");
  EXPECT_EQ(table.description[9], "9 no colon");
  EXPECT_EQ(table.description[10], "a:b");
  EXPECT_EQ(table.description[11], "");
  EXPECT_EQ(table.description[12], "tab");
  EXPECT_EQ(table.description[0], "13");
  EXPECT_EQ(table.description[255], "");
}

TEST(TileTranslation, HeightNumbers) {
  struct Case {
    const char* text;
    double value;
  };
  // The longest leading number counts and the rest is ignored, so "1e" is 1 and "0x10" is 0. D
  // works like E as an exponent mark, &H, &b and &O lead to base 16, 2 and 8, and text without
  // digits gives 0. Too large a value becomes HUGE_VAL and too small a one 0.
  const Case cases[] = {
      {"0.3", 0.3},     {"  -2.5r1", -2.5}, {"+4", 4.0},        {"1E2", 100.0},   {"1e2", 100.0},
      {"1D2", 100.0},   {"2.5d-1", 0.25},   {"1e", 1.0},        {"1e+", 1.0},     {"3.D", 3.0},
      {".5", 0.5},      {"5.", 5.0},        {".", 0.0},         {"-", 0.0},       {"", 0.0},
      {"x1", 0.0},      {"&H10", 16.0},     {"&b101", 5.0},     {"&O17", 15.0},   {"&x", 0.0},
      {"0.1000000000000000055511151231257827", 0.1}, {"1e400", HUGE_VAL}, {"1e-400", 0.0},
      {"0x10", 0.0},
  };
  for (const Case& c : cases) EXPECT_EQ(read_height_number(c.text), c.value) << c.text;
}

struct TrackPlacement : ::testing::Test {
  void SetUp() override {
    object_count = 0;
    std::memset(&grids, 0, sizeof grids);
  }
  SceneObject& object(int i) { return objects[i]; }
  TrackGrids grids;
  TileTable table;
};

TEST_F(TrackPlacement, GridsAreStoredInOppositeRowOrders) {
  // The tile of cell (c, r) is byte (30 - r) * 30 + c - 1, so (30, 1) is 870 + 29 = 899. Terrain
  // runs the other way from byte 901: (1, 2) is 901 + 30 = 931.
  std::vector<uint8_t> bytes(1801, 0);
  bytes[0] = 1;       // tile of cell (1, 30)
  bytes[29] = 2;      // tile of cell (30, 30)
  bytes[30] = 3;      // tile of cell (1, 29)
  bytes[899] = 4;     // tile of cell (30, 1)
  bytes[900] = 99;    // unused
  bytes[901] = 5;     // terrain of cell (1, 1)
  bytes[931] = 6;     // terrain of cell (1, 2)
  bytes[1800] = 7;    // terrain of cell (30, 30)
  read_track_grids(bytes.data(), bytes.size(), grids);
  EXPECT_EQ(grids.tile[1][30], 1);
  EXPECT_EQ(grids.tile[30][30], 2);
  EXPECT_EQ(grids.tile[1][29], 3);
  EXPECT_EQ(grids.tile[30][1], 4);
  EXPECT_EQ(grids.terrain[1][1], 5);
  EXPECT_EQ(grids.terrain[1][2], 6);
  EXPECT_EQ(grids.terrain[30][30], 7);

  // A short file leaves the cells it does not reach 0.
  read_track_grids(bytes.data(), 932, grids);
  EXPECT_EQ(grids.terrain[1][2], 6);
  // The 932 bytes end with the terrain of (1, 2). The grids held a 7 here from the full read, so
  // the 0 shows that old cells are cleared.
  EXPECT_EQ(grids.terrain[30][30], 0);
  read_track_grids(bytes.data(), 10, grids);
  EXPECT_EQ(grids.tile[1][30], 1);
  EXPECT_EQ(grids.tile[30][30], 0);
  EXPECT_EQ(grids.terrain[1][1], 0);

  // Cell (1, 30) lies at (0, 0) and cell (1, 1) at (0, 58).
  read_track_grids(bytes.data(), bytes.size(), grids);
  // Cell (c, r) goes to x = 2 * (c - 1), y = 2 * (30 - r). Tiles 2, 3 and 4 have no description
  // and place nothing, which leaves one terrain and one tile object.
  table.description[1] = "300";
  std::memset(grids.terrain, 0, sizeof grids.terrain);
  grids.terrain[1][1] = 1;
  place_track_objects(grids, table);
  ASSERT_EQ(object_count, 2);
  EXPECT_EQ(object(1).x, 0.0);
  EXPECT_EQ(object(1).y, 58.0);
  EXPECT_EQ(object(2).x, 0.0);
  EXPECT_EQ(object(2).y, 0.0);
  EXPECT_EQ(object(2).shape, 300);
}

TEST_F(TrackPlacement, TerrainTableWithUnreducedAngles) {
  struct Case {
    int code;
    int16_t shape;
    double yaw;
    double z;
  };
  // Angles are not brought back into one turn: code 9 gives (10 * P) / 2, two and a half turns,
  // and must not become P. Of the codes listed, only 6 has a height.
  const Case cases[] = {
      {1, 82, 0.0, 0.0},
      {2, 81, 0.0, 0.0},
      {3, 81, (3 * P) / 2 + P, 0.0},
      {4, 81, P, 0.0},
      {5, 81, (5 * P) / 2 + P, 0.0},
      {6, 80, 0.0, 0.8799999999999999},
      {7, 76, (8 * P) / 2, 0.0},
      {8, 76, 14.13716625, 0.0},
      {9, 76, (10 * P) / 2, 0.0},
      {10, 76, (9 * P) / 2 + P, 0.0},
      {11, 75, (12 * P) / 2, 0.0},
      {14, 75, (13 * P) / 2 + P, 0.0},
      {15, 74, (16 * P) / 2, 0.0},
      {18, 74, 29.845128750000004, 0.0},
  };
  EXPECT_EQ((3 * P) / 2 + P, 7.85398125);
  for (const Case& c : cases) {
    object_count = 0;
    grids.terrain[4][5] = static_cast<uint8_t>(c.code);
    place_track_objects(grids, table);
    ASSERT_EQ(object_count, 1) << c.code;
    EXPECT_EQ(object(1).shape, c.shape) << c.code;
    EXPECT_EQ(object(1).yaw, c.yaw) << c.code;
    EXPECT_EQ(object(1).z, c.z) << c.code;
    EXPECT_EQ(object(1).x, 6.0);
    EXPECT_EQ(object(1).y, 50.0);
  }
  // No shape for these, so no object.
  for (int code : {0, 19, 100, 255}) {
    object_count = 0;
    grids.terrain[4][5] = static_cast<uint8_t>(code);
    place_track_objects(grids, table);
    EXPECT_EQ(object_count, 0) << code;
  }
}

// A part takes the first of each marker found from its own start on, even in a later part. In
// "12w;40z0.5r2" part 12 finds w, z and r, while part 40 no longer sees the w before it. A w adds
// 1 to x, h takes 1 from y, z sets the height and r counts quarter turns.
TEST_F(TrackPlacement, MarkersAreSearchedFromTheCurrentPartToTheEnd) {
  struct Expected {
    int16_t shape;
    double x;
    double y;
    double z;
    double yaw;
  };
  struct Case {
    const char* description;
    std::vector<Expected> objects;
  };
  // Cell (2, 3): (2, 54).
  const Case cases[] = {
      {"12w;40z0.5r2", {{12, 3.0, 54.0, 0.5, P}, {40, 2.0, 54.0, 0.5, P}}},
      {"10;11;12r1", {{10, 2, 54, 0, P / 2}, {11, 2, 54, 0, P / 2}, {12, 2, 54, 0, P / 2}}},
      {"5z0.3", {{5, 2, 54, 0.3, 0}}},
      {"7h", {{7, 2, 53, 0, 0}}},
      {"1r3;2r-1;3", {{1, 2, 54, 0, (3 * P) / 2}, {2, 2, 54, 0, (-1 * P) / 2}, {3, 2, 54, 0, 0}}},
      {"65537z1e;-1", {{1, 2, 54, 1, 0}, {-1, 2, 54, 0, 0}}},  // shape keeps its low 16 bits
      {"4r99999999999", {{4, 2, 54, 0, (99999999999.0 * P) / 2}}},  // count used as read
      {"6;", {{6, 2, 54, 0, 0}, {0, 2, 54, 0, 0}}},
      {"W8Z1R1H", {{0, 2, 54, 0, 0}}},  // markers are lower case
  };
  for (const Case& c : cases) {
    object_count = 0;
    grids.tile[2][3] = 9;
    table.description[9] = c.description;
    place_track_objects(grids, table);
    ASSERT_EQ(object_count, static_cast<int16_t>(c.objects.size())) << c.description;
    for (size_t i = 0; i < c.objects.size(); ++i) {
      const SceneObject& o = object(static_cast<int>(i) + 1);
      const Expected& e = c.objects[i];
      EXPECT_EQ(o.shape, e.shape) << c.description << " #" << i;
      EXPECT_EQ(o.x, e.x) << c.description << " #" << i;
      EXPECT_EQ(o.y, e.y) << c.description << " #" << i;
      EXPECT_EQ(o.z, e.z) << c.description << " #" << i;
      EXPECT_EQ(o.yaw, e.yaw) << c.description << " #" << i;
    }
  }
}

TEST_F(TrackPlacement, TerrainOverridesTileObjects) {
  constexpr double Q = 1.5707962500000001;
  constexpr double kept = (2 * P) / 2;  // the description's "r2"
  struct Case {
    int terrain;
    int tile;
    int16_t shape;
    double yaw;
  };
  // On terrain 7 to 10 certain tiles change shape. Those that become 89, 133 or 134 also get an
  // angle fixed by the terrain, 0, Q, P or -Q in that order, while those that become 118 to 120
  // keep their own. Terrain 7 and 9 change tile 4, terrain 8 and 10 tile 5; the pairs in the last
  // row stay as described.
  const Case cases[] = {
      {7, 4, 89, 0.0},     {7, 14, 133, 0.0},   {7, 24, 134, 0.0},   {7, 59, 118, kept},
      {7, 39, 119, kept},  {7, 98, 120, kept},  {8, 5, 89, Q},       {8, 15, 133, Q},
      {8, 25, 134, Q},     {8, 56, 118, kept},  {8, 36, 119, kept},  {8, 95, 120, kept},
      {9, 4, 89, P},       {9, 14, 133, P},     {9, 24, 134, P},     {9, 58, 118, kept},
      {9, 38, 119, kept},  {9, 97, 120, kept},  {10, 5, 89, -Q},     {10, 15, 133, -Q},
      {10, 25, 134, -Q},   {10, 57, 118, kept}, {10, 37, 119, kept}, {10, 96, 120, kept},
      {7, 5, 200, kept},   {8, 4, 200, kept},   {11, 4, 200, kept},  {3, 15, 200, kept},
  };
  for (const Case& c : cases) {
    object_count = 0;
    std::memset(&grids, 0, sizeof grids);
    grids.tile[5][5] = static_cast<uint8_t>(c.tile);
    grids.terrain[5][5] = static_cast<uint8_t>(c.terrain);
    table.description[c.tile] = "201;200z0.25r2";  // both parts see the markers
    place_track_objects(grids, table);
    ASSERT_EQ(object_count, 3) << c.terrain << "/" << c.tile;
    for (int i = 2; i <= 3; ++i) {
      EXPECT_EQ(object(i).shape, c.shape == 200 ? 203 - i : c.shape) << c.terrain << "/" << c.tile;
      EXPECT_EQ(object(i).yaw, c.yaw) << c.terrain << "/" << c.tile;
      EXPECT_EQ(object(i).z, 0.25) << c.terrain << "/" << c.tile;
    }
    table.description[c.tile].clear();
  }
  // Raised ground replaces the height only.
  object_count = 0;
  std::memset(&grids, 0, sizeof grids);
  grids.tile[5][5] = 15;
  grids.terrain[5][5] = 6;
  table.description[15] = "5z0.3r1w";
  place_track_objects(grids, table);
  ASSERT_EQ(object_count, 2);
  EXPECT_EQ(object(2).shape, 5);
  EXPECT_EQ(object(2).z, 0.8799999999999999);
  EXPECT_EQ(object(2).yaw, P / 2);
  EXPECT_EQ(object(2).x, 9.0);
}

TEST_F(TrackPlacement, TerrainBeforeTilesRowByRowAndStopsAtTheTableLimit) {
  grids.terrain[2][1] = 1;
  grids.terrain[1][2] = 2;
  grids.tile[30][1] = 1;
  grids.tile[1][1] = 1;
  grids.tile[1][30] = 2;
  table.description[1] = "10";
  table.description[2] = "20";
  const TrackLoad load = place_track_objects(grids, table);
  EXPECT_EQ(load.objects, 5);
  EXPECT_EQ(load.limit, nullptr);
  // Both grids are walked from row 1 up, column by column within a row. So cell (30, 1) comes
  // before (1, 30), although the file stores the tiles of row 30 first.
  const int16_t shapes_in_order[] = {82, 81, 10, 10, 20};
  const double x_in_order[] = {2, 0, 0, 58, 0};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(object(i + 1).shape, shapes_in_order[i]) << i;
    EXPECT_EQ(object(i + 1).x, x_in_order[i]) << i;
  }

  // Objects already in the table stay; the load stops when it is full.
  object_count = 990;
  std::memset(&grids, 0, sizeof grids);
  for (int c = 1; c <= 30; ++c) grids.tile[c][1] = 1;
  // 30 tiles ask for room and 10 slots are left of 1000. The result counts only the objects that
  // this call placed.
  const TrackLoad full = place_track_objects(grids, table);
  EXPECT_EQ(object_count, 1000);
  EXPECT_EQ(full.objects, 10);
  ASSERT_NE(full.limit, nullptr);

  // A full table with nothing more to place reports nothing.
  std::memset(&grids, 0, sizeof grids);
  table.description[0].clear();
  EXPECT_EQ(place_track_objects(grids, table).limit, nullptr);
}

TEST(LoadTrack, ReadsTheFileAndTheTranslationInTheCurrentDirectory) {
  const std::string dir = make_scratch_directory("ps_track_");
  {
    TrackCells cells{};
    cells.tile[3][4] = 7;
    cells.terrain[3][4] = 6;
    cells.terrain[30][30] = 1;
    std::string bytes = track_file_bytes(cells);
    // Cell (30, 30) is the byte left off. It reads as 0, so its terrain 1 places nothing and the
    // count stays 3: the terrain of cell (3, 4) and the two parts of tile 7.
    write_file(dir + "/race.trk", bytes.substr(0, 1800));  // last terrain cell missing
    write_file(dir + "/STXLAT.cfg", "7: 45w;46\n");
    // Lives in the inner block so that the old current directory is back before the tree is
    // removed.
    ScopedCurrentDirectory here(dir);
    object_count = 0;
    const TrackLoad load = load_track("./race.trk");
    EXPECT_EQ(load.objects, 3);
    ASSERT_EQ(object_count, 3);
    EXPECT_EQ(objects[1].shape, 80);
    EXPECT_EQ(objects[2].shape, 45);
    EXPECT_EQ(objects[2].x, 5.0);
    EXPECT_EQ(objects[2].y, 52.0);
    EXPECT_EQ(objects[2].z, 0.8799999999999999);
    EXPECT_EQ(objects[3].shape, 46);

    // Without a track file every cell has tile code 0.
    write_file(dir + "/stxlat.cfg", "0:1\n");
    object_count = 0;
    load_track(".\\none.trk");
    EXPECT_EQ(object_count, 900);
    object_count = 0;
    // A path that ends in a separator names no file and counts as a missing one: the 900 cells
    // again have code 0 and place one object each.
    load_track(".\\");
    EXPECT_EQ(object_count, 900);
  }
  remove_directory_tree(dir);
  object_count = 0;
}

}  // namespace
