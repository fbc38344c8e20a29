/*
 * Runs the scenedump command inside the test process on small race directories and checks its exit
 * status, listing and messages. The fixture gives each test a scratch directory, makes it current
 * and puts an empty race directory inside it. Tests write replays, tracks and frames into the race
 * directory, and translation tables, libraries and car shapes beside it, before they call
 * run_dump. The scene tables are global, so teardown resets them.
 */
#include "driver/scenedump.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "scene/scene_store.h"
#include "tests/support/archive_builder.h"
#include "tests/support/command_run.h"
#include "tests/support/race_builder.h"
#include "track/race.h"
#include "track/race_scene.h"

namespace {

using DumpRun = CommandRun;

DumpRun run_dump(const std::vector<std::string>& args) { return run_command(run_scenedump, args); }

// Counts newlines, so a last line without one is not counted.
int lines(const std::string& text) {
  int n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

struct SceneDumpTest : ::testing::Test {
  void SetUp() override {
    dir = make_scratch_directory("ps_dump_");
    here = std::make_unique<ScopedCurrentDirectory>(dir);
    race = dir + "/race";
    ASSERT_TRUE(std::filesystem::create_directory(race));
  }
  void TearDown() override {
    // Leaves the scratch directory before it is deleted, since it is the current directory until
    // then.
    here.reset();
    remove_directory_tree(dir);
    reset_scene();
  }
  void file(const std::string& name, std::string_view bytes) { write_file(race + "/" + name, bytes); }
  std::string dir;
  std::string race;
  std::unique_ptr<ScopedCurrentDirectory> here;
};

TEST_F(SceneDumpTest, PrintsEveryTableOneRecordALine) {
  TrackCells cells{};
  // Cells land at x = 2 * (first index - 1), y = 2 * (30 - second index): [1][1] gives 0, 58 and
  // [2][30] gives 2, 0.
  cells.terrain[1][1] = 3;
  cells.tile[2][30] = 1;
  file("t.trk", track_file_bytes(cells));
  // Turns tile 1 into shape 5 raised by 0.1, which is object 2 in the listing.
  write_file(dir + "/stxlat.cfg", "1: 5z0.1\n");
  file("Alpha.rpl", replay_file_bytes("ABCD", 0));
  file("Beta.rpl", replay_file_bytes("WXYZ", 4));
  // Fields one to three are x, height and y: 65536 / 32768 - 1 = 1, 16384 / 32768 = 0.5 and 32768
  // / 32768 - 1 = 0. Frame 1 is zero there, so its car stands at -1, -1, 0.
  file("alpha.bin", frame_file_bytes({FrameFields{65536, 16384, 32768, 1024, 0, 0},
                                      FrameFields{0, 0, 0, 0, 512, -512}}));
  file("players.cfg", "Beta.rpl:\nname = Two Words\n");

  const DumpRun first = run_dump({race});
  EXPECT_EQ(first.status, 0);
  // Neither car's shape file is there: the listing shows the rest, and says so.
  EXPECT_EQ(first.err,
            "scenedump: warning: car shape did not load: STABCD.3SH\n"
            "scenedump: warning: car shape did not load: STWXYZ.3SH\n");
  // Both cars keep their own shape numbers, 1 and 2, although no shape loaded. The space in the
  // second name is written as \x20, so fields still split at spaces.
  EXPECT_EQ(first.out,
            "counts 0 0 0 2 2 2 1\n"
            "object 1 0 58 0 7.8539812500000004 81\n"
            "object 2 2 0 0.10000000000000001 0 5\n"
            "car 1 1 0 0.5 0.00018000000000029104 0 0 1 1001\n"
            "car 2 0 0 0 0 0 0 2 1002\n"
            "player 1 Alpha Alpha.rpl alpha.bin ABCD 1 " + race + "\\alpha.bin\n"
            "player 2 Two\\x20Words Beta.rpl - WXYZ 5 -\n");

  const DumpRun second = run_dump({"--frame", "1", race});
  EXPECT_EQ(second.status, 0);
  EXPECT_NE(second.out.find("car 1 -1 -1 0 -6.2830000000000004 3.1415900000000003 -3.1415900000000003 1 1001\n"),
            std::string::npos)
      << second.out;
  // The same input gives the same dump.
  EXPECT_EQ(run_dump({"--frame", "1", race}).out, second.out);
  // Options may follow the directory; "+1" is frame 1, and a negative frame
  // shows the loader's own rule, frame 0.
  EXPECT_EQ(run_dump({race, "--frame", "+1"}).out, second.out);
  EXPECT_EQ(run_dump({"--frame", "-5", race}).out, first.out);
  // The lowest 32-bit value is still accepted, while 9999999999 is refused as an argument in the
  // limits test.
  EXPECT_EQ(run_dump({"--frame", "-2147483648", race}).out, first.out);
}

TEST_F(SceneDumpTest, LibrariesComeFirstAndCarsFollowThem) {
  const ArchiveShape low{1, {{0, 0, 1024}, {512, 0, 2048}}, {{2, 1, {7}, {0, 1}}}};
  const ArchiveShape empty{0, {}, {}};
  ASSERT_TRUE(write_bytes_file(dir + "/a.lib", archive_of_shapes({"aaaa", "bbbb"}, {low, empty})));
  ASSERT_TRUE(write_bytes_file(dir + "/b.lib", archive_of_shapes({"cccc"}, {low})));
  ASSERT_TRUE(write_bytes_file(dir + "/STCAR1.3SH", archive_of_shapes({"car1"}, {low})));
  file("x.rpl", replay_file_bytes("CAR1", 0));
  const DumpRun both = run_dump({race, dir + "/a.lib", dir + "/b.lib"});
  EXPECT_EQ(both.status, 0) << both.err;
  // Shape lines give the first vertex and count, then the first primitive and count. The empty
  // shape 2 still takes a number, and shape 3 starts at the same vertex 3 and primitive 2.
  EXPECT_EQ(both.out,
            "counts 4 6 3 0 1 1 0\n"
            "shape 1 1 2 1 1 3\n"
            "shape 2 3 0 2 0 5\n"
            "shape 3 3 2 2 1 3\n"
            "shape 4 5 2 3 1 3\n"
            "car 1 0 0 0 0 0 0 4 1001\n"
            "player 1 x x.rpl - CAR1 1 -\n");

  std::vector<std::string> names(101, "name");
  std::vector<ArchiveShape> many(101, empty);
  ASSERT_TRUE(write_bytes_file(dir + "/big.lib", archive_of_shapes(names, many)));
  const DumpRun big = run_dump({race, dir + "/big.lib"});
  EXPECT_EQ(big.status, 1);
  EXPECT_EQ(lines(big.err), 1);
  EXPECT_EQ(big.out.substr(0, 11), "counts 101 ") << big.out;  // 100 entries and the car
}

TEST_F(SceneDumpTest, LimitsStillDumpAndFailures) {
  write_file(dir + "/stxlat.cfg", "0: 1;2\n");  // 1800 objects wanted
  const DumpRun full = run_dump({race});
  // Reaching a limit sets status 1 but keeps the dump: one counts line and 1000 objects make 1001
  // lines.
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(lines(full.err), 1);
  EXPECT_NE(full.err.find("1000 objects"), std::string::npos) << full.err;
  EXPECT_EQ(full.out.substr(0, 18), "counts 0 0 0 1000 ");
  EXPECT_EQ(lines(full.out), 1001);

  // Unusable arguments, unlike limits, leave the output empty and give a single message.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {dir + "/nowhere"}, {race + "/stxlat.cfg"}, {}, {"--frame"}, {"--frame", "x", race},
           {"--frame", "9999999999", race}, {"--size", "10x10", race}, {"--bogus", race}}) {
    const DumpRun bad = run_dump(args);
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.out, "");
    EXPECT_EQ(lines(bad.err), 1) << bad.err;
    // Searching backwards from position 0 can only match at the start, so this is a prefix check.
    EXPECT_EQ(bad.err.rfind("scenedump: ", 0), 0u) << bad.err;
  }

  // A library named on the command line must load for status 0, whereas a missing car shape only
  // warns; the dump is printed either way.
  const DumpRun missing_library = run_dump({race, dir + "/none.3sh"});
  EXPECT_EQ(missing_library.status, 1);
  EXPECT_EQ(lines(missing_library.err), 1);
  EXPECT_EQ(missing_library.out.substr(0, 7), "counts ");
}

// Help wins over a valid directory and even over an unknown option before it.
TEST_F(SceneDumpTest, HelpIsAskedForNotADirectory) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--help"}, {"-h"}, {race, "--help"}, {"--bogus", "-h"}}) {
    const DumpRun help = run_dump(args);
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out, kSceneDumpCommand.usage);
    EXPECT_EQ(help.err, "");
  }
  // After "--" a name is a name, even one that looks like an option.
  ASSERT_TRUE(std::filesystem::create_directory(dir + "/--help"));
  // The bare name resolves because the scratch directory is current; an empty race is valid and
  // lists only zero counts.
  const DumpRun named = run_dump({"--", "--help"});
  EXPECT_EQ(named.status, 0) << named.err;
  EXPECT_EQ(named.out, "counts 0 0 0 0 0 0 0\n");
}

}  // namespace
