/*
 * Tests loading a race directory and placing its cars, by writing small files and checking the
 * global tables that load_race and place_cars_at_frame fill. The fixture gives each test a fresh
 * directory that starts as both the current directory and race_directory, and clears the state
 * afterwards. A test writes its replay, frame, track or shape files, sets inputs such as
 * first_car_shape, and loads; players and cars are then indexed from 1. Because the state is
 * global, a test that starts over calls reset_race_state and then sets race_directory and
 * car_count again.
 */
#include "track/race.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>

#include "scene/scene_store.h"
#include "tests/support/archive_builder.h"
#include "tests/support/race_builder.h"
#include "track/race_scene.h"

namespace {

// Written to the last digit because the angle checks compare exactly: a raw roll of 512 must give
// just this value.
constexpr double Q = 3.1415900000000003;

// A "car1" archive whose one point has materials 10, 20 and 30 for paint
// jobs 1 to 3.
std::vector<uint8_t> car_archive() {
  ArchiveShape car{3, {{0, 0, 512}}, {{1, 0, {10, 20, 30}, {0}}}};
  return archive_of_shapes({"car1"}, {car});
}

struct RaceTest : ::testing::Test {
  void SetUp() override {
    dir = make_scratch_directory("ps_race_");
    // Car shapes are looked up in the current directory, so each test has to run inside its own.
    here = std::make_unique<ScopedCurrentDirectory>(dir);
    reset_scene();
    race_directory = dir;
  }
  void TearDown() override {
    // Leaves the directory before deleting it; Windows refuses to remove a process's current
    // directory.
    here.reset();
    remove_directory_tree(dir);
    reset_race_state();
    car_count = 0;
    object_count = 0;
  }
  void file(const std::string& name, std::string_view bytes) { write_file(dir + "/" + name, bytes); }
  // The file is 2 + 1120 * count bytes long, so its last frame index is count - 1.
  std::string frames(int count, FrameFields fields = {}) {
    return frame_file_bytes(std::vector<FrameFields>(static_cast<size_t>(count), fields));
  }
  std::string dir;
  std::unique_ptr<ScopedCurrentDirectory> here;
};

TEST_F(RaceTest, PlayersArePairedWithFrameFilesByName) {
  file("b.rpl", replay_file_bytes("BBBB", 0));
  file("A.RPL", replay_file_bytes("ABCD", 2));
  file("B.BIN", frames(5));   // last frame 4
  file("a.bin", frames(10));  // last frame 9
  file("c.bin", frames(20));  // no player: ignored
  // Neither a name that starts with a dot nor a directory named like a replay becomes a player.
  file(".h.rpl", replay_file_bytes("HHHH", 0));
  std::filesystem::create_directory(dir + "/d.rpl");
  first_car_shape = 10;
  // Loading raises this to the largest last frame it meets: the greatest of 3, 4 and 9.
  replay_last_frame = 3;

  EXPECT_EQ(load_race().limit, nullptr);
  ASSERT_EQ(player_count, 2);
  const PlayerRecord& a = players[1];
  EXPECT_EQ(a.name, "A");
  EXPECT_EQ(a.replay_file, "A.RPL");
  EXPECT_EQ(a.frame_file, "a.bin");
  EXPECT_EQ(a.frame_path, dir + "\\a.bin");
  EXPECT_EQ(a.car_code, "ABCD");
  // The stored byte is one less than the paint job, so 2 reads as 3.
  EXPECT_EQ(a.paint_job, 3);
  EXPECT_GE(a.frame_handle, 0);
  const PlayerRecord& b = players[2];
  EXPECT_EQ(b.name, "b");
  EXPECT_EQ(b.frame_file, "B.BIN");
  EXPECT_EQ(b.car_code, "BBBB");
  EXPECT_EQ(b.paint_job, 1);
  EXPECT_EQ(replay_last_frame, 9);

  ASSERT_EQ(car_count, 2);
  EXPECT_EQ(cars[1].shape, 10);
  // Ids are 1000 plus the player number, while shapes count on from first_car_shape.
  EXPECT_EQ(cars[1].car_id, 1001);
  EXPECT_EQ(cars[2].shape, 11);
  EXPECT_EQ(cars[2].car_id, 1002);

  // A second load appends a second set of players and cars, and never
  // lowers the last frame.
  first_car_shape = 20;
  // Without a.bin the second load meets no last frame above 4, yet 9 must stay.
  std::filesystem::remove(dir + "/a.bin");
  EXPECT_EQ(load_race().limit, nullptr);
  ASSERT_EQ(player_count, 4);
  EXPECT_EQ(players[3].replay_file, "A.RPL");
  EXPECT_EQ(replay_last_frame, 9);
  ASSERT_EQ(car_count, 4);
  EXPECT_EQ(cars[3].shape, 20);
  EXPECT_EQ(cars[3].car_id, 1003);
  EXPECT_EQ(cars[4].shape, 21);
  EXPECT_EQ(cars[4].car_id, 1004);
}

TEST_F(RaceTest, ReplayFieldsAndLastFrameIndex) {
  // Players come in name order: empty, short, wrap. Missing replay bytes read as zero, so a file
  // without its fifth byte gives paint job 0 + 1 = 1.
  file("short.rpl", "XY");
  file("wrap.rpl", replay_file_bytes("WRAP", 255));
  file("empty.rpl", "");
  file("empty.bin", "");
  EXPECT_EQ(load_race().limit, nullptr);
  ASSERT_EQ(player_count, 3);
  EXPECT_EQ(players[2].car_code, std::string("XY\0\0", 4));
  EXPECT_EQ(players[2].paint_job, 1);
  EXPECT_EQ(players[3].paint_job, 0);  // 255 + 1 in a byte
  EXPECT_EQ(players[1].car_code, std::string(4, '\0'));
  EXPECT_EQ(players[1].paint_job, 1);
  EXPECT_EQ(players[1].frame_file, "empty.bin");
  EXPECT_EQ(replay_last_frame, 0);

  struct Case {
    int64_t length;
    int32_t last;
  };
  // A record cut short still counts as a frame: 5602 bytes hold five whole records, index 4; one
  // byte more begins a sixth, index 5; one byte less leaves the fifth incomplete, still 4. Files
  // with no record give 0.
  const Case cases[] = {{0, 0}, {2, 0}, {1122, 0}, {2 + 1120 * 5, 4}, {2 + 1120 * 5 + 1, 5}, {2 + 1120 * 5 - 1, 4}};
  for (const Case& c : cases) EXPECT_EQ(last_frame_index(c.length), c.last) << c.length;
}

TEST_F(RaceTest, TrackIsTheFirstTrackFileAndLoadsWithTheTranslation) {
  TrackCells first{};
  first.terrain[1][1] = 1;
  TrackCells second{};
  second.terrain[1][1] = 2;
  // b.trk is written first, so a choice by order of creation would take the wrong track.
  file("b.trk", track_file_bytes(second));
  file("A.TRK", track_file_bytes(first));
  file("Stxlat.Cfg", "0:7\n");
  EXPECT_EQ(load_race().limit, nullptr);
  ASSERT_EQ(object_count, 901);
  EXPECT_EQ(objects[1].shape, 82);
  EXPECT_EQ(objects[2].shape, 7);
}

TEST_F(RaceTest, PlayersCfgHeadersAndNames) {
  for (const char* name : {"DRIVER1.RPL", "two.rpl", "three.rpl"}) file(name, replay_file_bytes("CODE", 0));
  // Mixes CRLF, lone CR and lone LF as line ends. The players sort as DRIVER1, three, two, so
  // two.rpl is player 3.
  file("PLAYERS.CFG",
       "name = Early\r\n"            // no current player yet
       "DRIVER1.RPL:\r\n"
       "name = Comet\r\n"
       "  two.rpl  :\r"
       "NAME=  Blaze  \r"
       "nobody.rpl:\n"               // names no player: two.rpl stays current
       "Name = Again\n"
       "three.rpl: \n"               // not a header: ends in a space
       "names = x\n"
       "name\n"
       "three.RPL:\n"                // compared with case
       " name = a = b \n");
  EXPECT_EQ(load_race().limit, nullptr);
  ASSERT_EQ(player_count, 3);
  EXPECT_EQ(players[1].name, "Comet");
  EXPECT_EQ(players[2].name, "three");
  // two.rpl is named three times and the last one wins; the value starts after the first equals
  // sign and loses the blanks around it.
  EXPECT_EQ(players[3].name, "a = b");
  EXPECT_EQ(players[3].replay_file, "two.rpl");

  // The names of "players.cfg" apply after the frame files were paired.
  file("Comet.bin", frames(1));
  file("DRIVER1.bin", frames(1));
  reset_race_state();
  race_directory = dir;
  car_count = 0;
  load_race();
  EXPECT_EQ(players[1].frame_file, "DRIVER1.bin");

  // Empty values are names too; text without a current player changes nothing.
  apply_players_cfg("three.rpl:\nname=\n");
  EXPECT_EQ(players[2].name, "");
  apply_players_cfg("name = Nobody\n:\nname = Still nobody");
  EXPECT_EQ(players[1].name, "Comet");
}

TEST_F(RaceTest, CarsTakeTheFrameRecordWithItsScales) {
  // The initialiser runs x, z, y. Positions are divided by 32768, and x and y then lose 1: x is
  // 65536 / 32768 - 1 = 1, z is 16384 / 32768 = 0.5. Angles are raw * Q / 512, and yaw also loses
  // 6.283, so 1024 leaves about 0.00018.
  const FrameFields f{65536, 16384, 32768, 1024, -256, 512};
  EXPECT_EQ(load_race().limit, nullptr);
  CarObject car{};
  uint8_t record[1120];
  // The 0xAB filler would show up in a result if a field were read from the wrong offset.
  const std::string bytes = frame_record_bytes(f, 0xAB);
  std::memcpy(record, bytes.data(), sizeof record);
  set_car_from_record(car, record);
  EXPECT_EQ(car.x, 1.0);
  EXPECT_EQ(car.y, 0.0);
  EXPECT_EQ(car.z, 0.5);
  EXPECT_EQ(car.yaw, 0.00018000000000029104);
  EXPECT_EQ(car.pitch, (-256 * Q) / 512);
  EXPECT_EQ(car.roll, Q);

  // Negative raw values must keep their sign: x is -32768 / 32768 - 1 = -2. A raw yaw of 0 gives
  // -6.283.
  const FrameFields g{-32768, -1, 0, 0, 0, 0};
  std::memcpy(record, frame_record_bytes(g).data(), sizeof record);
  set_car_from_record(car, record);
  EXPECT_EQ(car.x, -2.0);
  EXPECT_EQ(car.z, -1.0 / 32768);
  EXPECT_EQ(car.y, -1.0);
  EXPECT_EQ(car.yaw, -6.283);
  EXPECT_EQ(car.pitch, 0.0);
}

TEST_F(RaceTest, PlaceCarsPicksTheFrameOrTheLastRecord) {
  file("p.rpl", replay_file_bytes("CODE", 0));
  file("q.rpl", replay_file_bytes("CODE", 0));
  file("r.rpl", replay_file_bytes("CODE", 0));  // no frame file
  std::vector<FrameFields> records;
  // Record i yields x = (i + 1) - 1 = i, so a car's x tells which record it came from; y is 2 - 1
  // = 1 throughout.
  for (int i = 0; i < 5; ++i) records.push_back(FrameFields{32768 * (i + 1), 0, 32768 * 2, 0, 0, 0});
  file("p.bin", frame_file_bytes(records));
  // Too short to reach the fields: they read 0 whatever p's record held.
  file("q.bin", std::string(340, '\x55'));
  load_race();
  ASSERT_EQ(car_count, 3);
  // Car 3 has no frame file, so this mark must survive every placement.
  cars[3].x = 42.0;

  struct Case {
    int32_t frame;
    double p_x;
  };
  // The last frame is 4: frame 7 shows that record again, and frame -3 shows the first.
  const Case cases[] = {{0, 0.0}, {3, 3.0}, {4, 4.0}, {7, 4.0}, {-3, 0.0}};
  for (const Case& c : cases) {
    replay_frame = c.frame;
    place_cars_at_frame();
    EXPECT_EQ(cars[1].x, c.p_x) << c.frame;
    EXPECT_EQ(cars[1].y, 1.0) << c.frame;
    EXPECT_EQ(cars[2].x, -1.0) << c.frame;
    EXPECT_EQ(cars[2].y, -1.0) << c.frame;
    EXPECT_EQ(cars[3].x, 42.0) << c.frame;
  }

  // Past the last frame of a 1000-byte file the record starts 120 bytes
  // before the file: record byte k is file byte k - 120.
  std::string q_bytes(1000, '\0');
  const uint32_t y_raw = 3 * 32768;
  for (int i = 0; i < 4; ++i) q_bytes[kRecordY - 120 + i] = static_cast<char>((y_raw >> (8 * i)) & 0xFF);
  // The file changes without a new load, so the next placement has to read it afresh. The raw y of
  // 3 * 32768 gives 3 - 1 = 2.
  file("q.bin", q_bytes);
  replay_frame = 1;
  place_cars_at_frame();
  EXPECT_EQ(cars[2].y, 2.0);
  // Frame 0 starts right after the 2-byte header instead, where the y field holds zero: 0 - 1 =
  // -1.
  replay_frame = 0;
  place_cars_at_frame();
  EXPECT_EQ(cars[2].y, -1.0);

  // A player without its car is skipped.
  cars[2].car_id = 0;
  cars[2].x = 9.0;
  place_cars_at_frame();
  EXPECT_EQ(cars[2].x, 9.0);
}

// Kept records give every frame the car that reading per frame gives, for
// files of every shape around the record boundaries and windows cut short;
// within the window the file as it was is what shows.
TEST_F(RaceTest, KeptRecordsPlaceTheCarsAsReadingPerFrame) {
  file("p.rpl", replay_file_bytes("CODE", 0));
  file("q.rpl", replay_file_bytes("CODE", 0));
  constexpr int64_t R = kFrameRecordBytes;
  // Lengths on and around the record ends: R + 2 is the header and one whole record, R + 3 starts
  // a second, 340 and 1000 end inside the first.
  const int64_t lengths[] = {0, 2, 3, 340, 1000, R, R + 2, R + 3, 2 * R + 2, 2 * R + 3, 5 * R + 2, 5 * R + 502};
  struct Range {
    int32_t first;
    int32_t last;
    size_t limit;
  };
  // Windows inside, across and past the end of the file, then limits of nothing, two records and
  // 1500 bytes that cut a window short.
  const Range ranges[] = {{0, 0, kKeptFrameBytes}, {0, 9, kKeptFrameBytes}, {2, 3, kKeptFrameBytes},
                          {4, 12, kKeptFrameBytes}, {7, 7, kKeptFrameBytes}, {0, 9, 0},
                          {1, 9, 2 * R}, {3, 9, 1500}};
  for (const int64_t length : lengths) {
    std::string bytes(static_cast<size_t>(length), '\0');
    // The pattern repeats only after 2048 bytes, more than a record, so bytes taken from the
    // neighbouring record differ.
    for (int64_t i = 0; i < length; ++i) bytes[static_cast<size_t>(i)] = static_cast<char>((i * 7919) >> 3);
    file("p.bin", bytes);
    file("q.bin", frames(3, FrameFields{32768, 65536, 0, 9, 8, 7}));
    reset_race_state();
    car_count = 0;
    race_directory = dir;
    load_race();
    ASSERT_EQ(car_count, 2);
    const auto cars_at = [](int32_t frame) {
      replay_frame = frame;
      place_cars_at_frame();
      std::vector<double> seen;
      for (int j = 1; j <= 2; ++j)
        for (const double v : {cars[j].x, cars[j].y, cars[j].z, cars[j].yaw, cars[j].pitch, cars[j].roll})
          seen.push_back(v);
      return seen;
    };
    std::vector<std::vector<double>> per_frame;
    // The reference is taken before this load's first keep_frame_records; frames up to 14 run past
    // every window and every file's end.
    for (int32_t f = 0; f <= 14; ++f) per_frame.push_back(cars_at(f));
    for (const Range& r : ranges) {
      keep_frame_records(r.first, r.last, r.limit);
      for (int32_t f = 0; f <= 14; ++f)
        EXPECT_EQ(cars_at(f), per_frame[static_cast<size_t>(f)])
            << "length " << length << ", range " << r.first << ":" << r.last << ", limit " << r.limit << ", frame " << f;
    }
    // This window covers every frame tested. Both files are then rewritten, p longer and q empty,
    // and the old records and old lengths must still decide the result.
    keep_frame_records(0, 14);
    file("p.bin", std::string(static_cast<size_t>(length + 3 * R), '\x11'));
    file("q.bin", "");
    for (int32_t f = 0; f <= 14; ++f)
      EXPECT_EQ(cars_at(f), per_frame[static_cast<size_t>(f)]) << "rewritten, length " << length << ", frame " << f;
  }
}

TEST_F(RaceTest, CarShapesComeFromTheCurrentDirectoryWhateverTheirCase) {
  // Separates the race directory from the current one, which stays its parent.
  race_directory = dir + "/race";
  std::filesystem::create_directory(race_directory);
  ASSERT_TRUE(write_bytes_file(dir + "/stabcd.3sh", car_archive()));
  ASSERT_TRUE(write_bytes_file(race_directory + "/STNONE.3SH", car_archive()));  // not looked for here
  write_file(race_directory + "/A.rpl", replay_file_bytes("ABCD", 2));
  write_file(race_directory + "/B.rpl", replay_file_bytes("NONE", 0));
  write_file(race_directory + "/C.rpl", replay_file_bytes("ABCD", 0));
  first_car_shape = 1;
  EXPECT_EQ(load_race().limit, nullptr);
  ASSERT_EQ(shape_count, 2);
  // Both ABCD players load the same file and the paint job picks the material: stored 2 is job 3,
  // material 30; stored 0 is job 1, material 10.
  EXPECT_EQ(primitives[shapes[1].first_primitive].front_material, 30);
  EXPECT_EQ(primitives[shapes[2].first_primitive].front_material, 10);
  ASSERT_EQ(car_count, 3);
  // The car without a shape file still counts in the numbering.
  EXPECT_EQ(cars[1].shape, 1);
  EXPECT_EQ(cars[2].shape, 2);
  EXPECT_EQ(cars[3].shape, 3);
  EXPECT_EQ(car_shape_file("ABCD"), "STABCD.3SH");
}

// Each player whose car shape did not load is told with the file and why,
// by the load that tried it.
TEST_F(RaceTest, CarShapesThatDoNotLoadAreRecordedWithTheirReason) {
  ASSERT_TRUE(write_bytes_file(dir + "/STGOOD.3SH", car_archive()));
  ASSERT_TRUE(write_bytes_file(dir + "/STNOC1.3SH", archive_of_shapes({"car2"}, {ArchiveShape{1, {{0, 0, 0}}, {}}})));
  // Three bytes short, so reading must run out inside the shape data.
  std::vector<uint8_t> cut = car_archive();
  cut.resize(cut.size() - 3);
  ASSERT_TRUE(write_bytes_file(dir + "/STCUTS.3SH", cut));
  // Names the replays A.rpl to E.rpl in the order of the codes, so the failing ones are players 2
  // to 5.
  int i = 0;
  for (const char* code : {"GOOD", "NONE", "NOC1", "CUTS", "a/.."}) {
    file(std::string(1, static_cast<char>('A' + i++)) + ".rpl", replay_file_bytes(code, 0));
  }
  first_car_shape = 1;
  const RaceLoad load = load_race();
  EXPECT_EQ(shape_count, 1);
  ASSERT_EQ(load.car_shape_failures.size(), 4u);
  const struct {
    int player;
    const char* file;
    LoadStatus status;
    const char* text;
  } want[] = {
      {2, "STNONE.3SH", LoadStatus::cannot_open, "STNONE.3SH"},
      {3, "STNOC1.3SH", LoadStatus::no_car_entry, "STNOC1.3SH: no entry named \"car1\""},
      {4, "STCUTS.3SH", LoadStatus::truncated, "STCUTS.3SH: file ends inside the shape data"},
      {5, "STa/...3SH", LoadStatus::cannot_open, "STa/...3SH"},
  };
  // Failures are expected in player order. For cannot_open the text is just the file name; the
  // other two statuses add a reason after it.
  for (size_t k = 0; k < 4; ++k) {
    const CarShapeFailure& f = load.car_shape_failures[k];
    EXPECT_EQ(f.player, want[k].player);
    EXPECT_EQ(f.file, want[k].file);
    EXPECT_EQ(f.status, want[k].status) << f.file;
    EXPECT_EQ(car_shape_failure_text(f), want[k].text);
  }
}

TEST_F(RaceTest, CapacitiesStopAppendingAndAreReported) {
  ASSERT_TRUE(write_bytes_file(dir + "/STCODE.3SH", car_archive()));
  char name[16];
  for (int i = 0; i < 51; ++i) {
    // Two digits keep name order equal to number order, so p49.rpl is the 50th player and p50.rpl
    // the one left out.
    std::snprintf(name, sizeof name, "p%02d.rpl", i);
    file(name, replay_file_bytes("CODE", 0));
  }
  first_car_shape = 1;
  const RaceLoad load = load_race();
  ASSERT_NE(load.limit, nullptr);
  EXPECT_EQ(player_count, 50);
  EXPECT_EQ(players[50].replay_file, "p49.rpl");
  // Cars run out before players do: ids end at 1030, and players 31 to 50 have no car.
  EXPECT_EQ(car_count, 30);
  EXPECT_EQ(cars[30].car_id, 1030);
  // Every player's car shape is loaded, so the numbers stay as counted.
  EXPECT_EQ(shape_count, 50);

  // A full shape table is reported too, and the cars still come.
  reset_race_state();
  race_directory = dir;
  car_count = 0;
  // Leaves one free slot, which the first car shape takes; the next finds no room.
  shape_count = kMaxShapes - 1;
  first_car_shape = kMaxShapes;
  const RaceLoad full = load_race();
  ASSERT_NE(full.limit, nullptr);
  EXPECT_EQ(shape_count, kMaxShapes);
  EXPECT_EQ(car_count, 30);
}

}  // namespace
