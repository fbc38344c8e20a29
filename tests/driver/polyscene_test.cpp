// polyscene: arguments, errors, picture names, and the example race end to
// end (regenerated and compared with the committed files first).
#include "driver/polyscene.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "geometry/camera.h"
#include "geometry/frame.h"
#include "raster/surface.h"
#include "scene/materials.h"
#include "scene/scene_store.h"
#include "track/race.h"
#include "driver/race_command.h"
#include "track/race_scene.h"
#include "tests/support/command_run.h"
#include "tests/support/race_builder.h"

namespace {

namespace fs = std::filesystem;

const std::string kSource = POLYSNAP_SOURCE_DIR;
// The generator comes from the build tree, so it must be built before the race cases can run.
const std::string kRaceGen = std::string(POLYSNAP_BINARY_DIR) + "/tools/race_gen";
const std::vector<std::string> kLibraries = {"scenery1.lib", "scenery2.lib"};

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string, not a failure.
std::string file_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

using Outcome = CommandRun;

Outcome polyscene(const std::vector<std::string>& args) { return run_command(run_polyscene, args); }

// The first newline must also be the last character: "a\nb\n" fails on its inner newline and "a"
// for want of a final one. The empty check has to come first, because back() needs a character.
bool one_line(const std::string& text) {
  return !text.empty() && text.back() == '\n' && text.find('\n') == text.size() - 1;
}

// Covers missing values, malformed or out-of-range numbers, and options that exclude or need each
// other. The wording of the message is not compared, only its shape, the exit status and the
// silence on standard output.
TEST(PolysceneArguments, BadArgumentsFailWithOneLine) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"race1"},
      {"--frame"},
      {"--frame", "-1", "race1", "a.lib"},
      {"--frame", "12x", "race1", "a.lib"},
      {"--frames", "5:2", "race1", "a.lib"},
      {"--frames", "5", "race1", "a.lib"},
      {"--size", "0x10", "race1", "a.lib"},
      {"--size", "640", "race1", "a.lib"},
      {"--size", "32768x10", "race1", "a.lib"},
      {"--camera", "1,2,3,4", "race1", "a.lib"},
      {"--camera", "1,2,3,4,5,6", "race1", "a.lib"},
      {"--camera", "1,2,nan,4,5", "race1", "a.lib"},
      {"--follow", "0", "race1", "a.lib"},
      {"--follow", "51", "race1", "a.lib"},
      {"--follow", "1", "--view", "2", "race1", "a.lib"},
      {"--view", "1", "race1", "a.lib"},
      {"--camera", "1,2,3,4,5", "--follow", "1", "race1", "a.lib"},
      {"-o", "", "race1", "a.lib"},
      {"--bogus", "race1", "a.lib"},
      {"--frame", "2", "--frames", "3:4", "race1", "a.lib"},
      {"-j", "0", "--frames", "3:4", "race1", "a.lib"},
      {"--jobs", "-2", "--frames", "3:4", "race1", "a.lib"},
      {"-j", "1025", "--frames", "3:4", "race1", "a.lib"},
      {"-j", "4x", "--frames", "3:4", "race1", "a.lib"},
      {"--frames", "3:4", "race1", "a.lib", "-j"},
  };
  for (const auto& args : cases) {
    std::string joined;
    for (const auto& a : args) joined += "[" + a + "]";
    const Outcome r = polyscene(args);
    EXPECT_EQ(r.status, 1) << joined;
    EXPECT_TRUE(one_line(r.err)) << joined << ": " << r.err;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(r.err.rfind("polyscene: ", 0), 0u) << joined;
    EXPECT_TRUE(r.out.empty()) << joined;
  }
}

// Help wins wherever it stands: it follows a positional word here, and the unknown option after it
// raises no error.
TEST(PolysceneArguments, HelpGoesToStandardOutput) {
  for (const char* flag : {"--help", "-h"}) {
    const Outcome r = polyscene({"race1", flag, "--bogus"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, std::string(kPolysceneCommand.usage) + kCameraHelp);
    EXPECT_TRUE(r.err.empty());
  }
}

TEST(PolysceneArguments, ParsesARequest) {
  std::string error;
  // Starts as true, so the check below proves that the parser cleared it.
  bool help = true;
  const auto r = parse_scene_request(
      {"--frames", "3:7", "--size", "320x200", "--follow", "2", "--view", "3", "--no-panel", "dir", "a", "b"}, &error,
      &help);
  ASSERT_TRUE(r) << error;
  EXPECT_FALSE(help);
  EXPECT_EQ(r->race.race_directory, "dir");
  EXPECT_EQ(r->race.libraries, (std::vector<std::string>{"a", "b"}));
  // With --frames 3:7 the race's own frame holds the first number and last_frame the second.
  EXPECT_TRUE(r->range);
  EXPECT_EQ(r->race.frame, 3);
  EXPECT_EQ(r->last_frame, 7);
  EXPECT_EQ(r->race.width, 320);
  EXPECT_EQ(r->race.height, 200);
  EXPECT_EQ(r->race.follow, 2);
  EXPECT_EQ(r->race.view, 3);
  EXPECT_FALSE(r->race.panel);
  // No -o was given, so this is the default name.
  EXPECT_EQ(r->race.output, "scene.tga");
}

// The number is padded to at least five digits and longer ones stay whole. It goes before the last
// extension of the file name itself; a dot in a directory does not count, so out.d/pic gets its
// number at the end.
TEST(PolysceneArguments, FrameFileNames) {
  const struct {
    const char* output;
    int32_t frame;
    const char* name;
  } cases[] = {
      {"scene.tga", 12, "scene_00012.tga"},
      {"scene.tga", 123456, "scene_123456.tga"},
      {"out/pic", 0, "out/pic_00000"},
      {"out.d/pic", 3, "out.d/pic_00003"},
      {"out.d/pic.tga", 3, "out.d/pic_00003.tga"},
      {"a.b.tga", 1, "a.b_00001.tga"},
  };
  for (const auto& c : cases) EXPECT_EQ(frame_file_name(c.output, c.frame), c.name) << c.output;
}

// The generator takes the target directory and a materials file; only exit status 0 counts as
// success.
bool generate_example_race(const std::string& dir) {
  return run_program(kRaceGen, {dir, kSource + "/examples/defmat.txt"}) == 0;
}

// The example race, regenerated into a scratch directory that the cases
// share (and write their pictures into).
class ExampleRace : public ::testing::Test {
 protected:
  // Runs once before the first case of the suite. The result is only stored here, and SetUp
  // reports it in each case.
  static void SetUpTestSuite() {
    dir_ = make_scratch_directory("polyscene_race");
    generated_ = generate_example_race(dir_);
  }
  static void TearDownTestSuite() { remove_directory_tree(dir_); }
  // A fatal failure here keeps the case's body from running, so no case works on a race that was
  // not fully generated.
  void SetUp() override { ASSERT_TRUE(generated_); }
  static std::string dir_;
  static bool generated_;
};
std::string ExampleRace::dir_;
bool ExampleRace::generated_ = false;

// In a directory of its own: the other cases leave pictures in the shared one.
TEST(ExampleRaceFiles, GeneratorWritesTheCommittedFiles) {
  const std::string dir = make_scratch_directory("polyscene_race_gen");
  ASSERT_TRUE(generate_example_race(dir));
  const fs::path committed = kSource + "/examples/race";
  std::vector<std::string> made;
  // Names are made relative to the scratch directory and written with forward slashes, to match
  // the form used in files.txt.
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) made.push_back(fs::relative(e.path(), dir).generic_string());
  // The committed files are those listed, whatever else a user's runs left there.
  std::vector<std::string> kept;
  std::ifstream list(kSource + "/examples/files.txt");
  // The list also may name files outside the race, so only entries under race/ are taken, less
  // those five characters: race/a.lib would become a.lib.
  for (std::string line; std::getline(list, line);)
    if (line.starts_with("race/")) kept.push_back(line.substr(5));
  // An unreadable list would also end up empty; stop here rather than blame the generator for
  // extra files.
  ASSERT_FALSE(kept.empty());
  // Directory iteration has no fixed order, so both lists are sorted before they are compared.
  std::sort(made.begin(), made.end());
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(made, kept);
  // Comparing inside EXPECT_TRUE keeps whole binary files out of the failure message, which names
  // the file instead.
  for (const std::string& name : made)
    EXPECT_TRUE(file_bytes(fs::path(dir) / name) == file_bytes(committed / name))
        << name << ": run race_gen from the source directory to refresh examples/race";
  remove_directory_tree(dir);
}

TEST_F(ExampleRace, MissingRaceDirectoryOrLibraryFails) {
  // The names below are relative, and the expected messages quote them just as typed.
  ScopedCurrentDirectory here(dir_);
  const Outcome no_dir = polyscene({"nowhere", "scenery1.lib"});
  EXPECT_EQ(no_dir.status, 1);
  EXPECT_EQ(no_dir.err, "polyscene: nowhere: no such race directory\n");
  const Outcome no_lib = polyscene({"race1", "scenery1.lib", "missing.lib", "-o", "x.tga"});
  EXPECT_EQ(no_lib.status, 1);
  EXPECT_EQ(no_lib.err, "polyscene: missing.lib: cannot open library archive\n");
  // The race itself loads here; player 3 is refused because the replay has only two, which the
  // argument parser could not know.
  const Outcome no_player = polyscene({"race1", "scenery1.lib", "scenery2.lib", "--follow", "3", "-o", "x.tga"});
  EXPECT_EQ(no_player.status, 1);
  EXPECT_EQ(no_player.err, "polyscene: no player 3 (the race has 2)\n");
  EXPECT_FALSE(fs::exists(fs::path(dir_) / "x.tga"));
}

TEST_F(ExampleRace, LoadsTwoPlayersWithTheirCarsAndNames) {
  ScopedCurrentDirectory here(dir_);
  // The load leaves its results in globals such as shape_count, players and object_count, which
  // the checks below read.
  const RaceSceneLoad load = load_race_scene("race1", kLibraries);
  EXPECT_TRUE(load.problem.empty()) << load.problem;
  EXPECT_TRUE(load.missing_car_shapes.empty());
  EXPECT_EQ(shape_count, 136);  // 100 + 34 scenery shapes, two cars
  ASSERT_EQ(player_count, 2);
  // Players are numbered from 1, as in --follow, so the first one is at index 1.
  EXPECT_EQ(players[1].name, "Alpha Red");
  EXPECT_EQ(players[2].name, "Bravo Blue");
  EXPECT_EQ(replay_last_frame, 199);
  EXPECT_GT(object_count, 800);
}

// Pixels of the scene with cars at a frame, seen by a fixed camera.
std::vector<uint32_t> scene_pixels(int32_t frame, int w, int h) {
  // place_cars_at_frame takes no argument, so the frame must be in the global before the call, and
  // the cars must be placed before the scene is drawn.
  replay_frame = frame;
  place_cars_at_frame();
  // High behind the red car where it starts.
  const SceneCamera c = follow_camera(12.0, 8.25, 0.0, -1.5707963, 3);
  // Set from the same constants on every call, so the camera cannot account for a difference
  // between two frames.
  camera = Camera{c.x, c.y, c.z, c.yaw, c.pitch, 0.0};
  render_frame();
  // Stored row by row from y 0, so entry i is the pixel at x = i % w, y = i / w. The comparison of
  // two frames relies on this order.
  std::vector<uint32_t> pixels;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) pixels.push_back(read_pixel(display_page(), x, y));
  return pixels;
}

TEST_F(ExampleRace, CarsMoveAndOnlyTheirPixelsChange) {
  ScopedCurrentDirectory here(dir_);
  ASSERT_TRUE(load_race_scene("race1", kLibraries).problem.empty());
  // Drawing works through globals, so materials, size, display and target are all set up by hand
  // before the first scene_pixels call.
  load_materials();
  constexpr int kW = 320;
  constexpr int kH = 240;
  render_width = kW;
  render_height = kH;
  ASSERT_EQ(open_display(kW, kH, 32, 1, true), 0);
  // Must follow open_display, since the page belongs to the display just opened.
  target_image = display_page();
  const std::vector<uint32_t> first = scene_pixels(0, kW, kH);
  // The red car may be at index 1 or 2, so it is found by its id. Its position has to be read now,
  // because the next scene_pixels call moves the cars.
  const double red_x0 = cars[1].car_id == kCarIdBase + 1 ? cars[1].x : cars[2].x;
  const std::vector<uint32_t> later = scene_pixels(30, kW, kH);
  const double red_x1 = cars[1].car_id == kCarIdBase + 1 ? cars[1].x : cars[2].x;
  // Going back to frame 0 after frame 30 must give the first picture again, so nothing drawn in
  // between may linger.
  const std::vector<uint32_t> again = scene_pixels(0, kW, kH);
  // The pixels were copied into vectors, so the checks below no longer need the display.
  close_display();

  EXPECT_DOUBLE_EQ(red_x0, 12.0);
  // The car covers 2.4 in 30 frames, an average of 0.08 a frame.
  EXPECT_NEAR(red_x1, 14.4, 1e-4);
  EXPECT_EQ(first, again);
  int changed = 0;
  // The bounds start inside out, so the first changed pixel sets all four.
  int min_x = kW, max_x = -1, min_y = kH, max_y = -1;
  for (int i = 0; i < kW * kH; ++i) {
    if (first[i] == later[i]) continue;
    ++changed;
    // With a width of 320, entry 645 is x 5, y 2.
    min_x = std::min(min_x, i % kW);
    max_x = std::max(max_x, i % kW);
    min_y = std::min(min_y, i / kW);
    max_y = std::max(max_y, i / kW);
  }
  // The cars moved; the scenery around them stayed as it was.
  EXPECT_GT(changed, 20);
  // The box around the changed pixels must stay under a quarter of the picture: 320 * 240 / 4 =
  // 19200 pixels. Changed scenery far from the cars would stretch it past that.
  EXPECT_LT((max_x - min_x + 1) * (max_y - min_y + 1), kW * kH / 4)
      << changed << " changed in x " << min_x << ".." << max_x << ", y " << min_y << ".." << max_y;
}

TEST_F(ExampleRace, WritesOnePicturePerFrameOfARange) {
  ScopedCurrentDirectory here(dir_);
  const Outcome r = polyscene({"race1", "scenery1.lib", "scenery2.lib", "--frames", "0:2", "--size", "160x120",
                           "--follow", "1", "-o", "out/f.tga"});
  // The output folder does not exist yet: the first picture fails.
  EXPECT_EQ(r.status, 1);
  // Three frames were asked for, yet the failure is reported just once.
  EXPECT_TRUE(one_line(r.err)) << r.err;
  fs::create_directory(fs::path(dir_) / "out");
  // The same arguments as before; only the folder is new.
  const Outcome ok = polyscene({"race1", "scenery1.lib", "scenery2.lib", "--frames", "0:2", "--size", "160x120",
                            "--follow", "1", "-o", "out/f.tga"});
  EXPECT_EQ(ok.status, 0) << ok.err;
  EXPECT_TRUE(ok.err.empty());
  const std::string f0 = file_bytes(fs::path(dir_) / "out/f_00000.tga");
  const std::string f2 = file_bytes(fs::path(dir_) / "out/f_00002.tga");
  // A TGA header is 18 bytes, so a longer file holds more than the header.
  EXPECT_EQ(f0.size() > 18, true);
  EXPECT_TRUE(fs::exists(fs::path(dir_) / "out/f_00001.tga"));
  // The range includes both ends, so 0:2 gives three files and no fourth.
  EXPECT_FALSE(fs::exists(fs::path(dir_) / "out/f_00003.tga"));
  EXPECT_NE(f0, f2);  // the followed car moved, and the knob with it
}

// The pictures in a directory by name, and whatever else is there.
std::map<std::string, std::string> pictures_in(const fs::path& dir) {
  // Keyed by name, so two directories compare equal whatever order they are listed in. Anything
  // but a regular file gets a marker instead of being read, since opening a FIFO that has no
  // writer would block.
  std::map<std::string, std::string> found;
  for (const auto& e : fs::directory_iterator(dir))
    found[e.path().filename().string()] = e.is_regular_file() ? file_bytes(e.path()) : "(not a file)";
  return found;
}

// The race and library names are relative, so the caller must already be in the scratch directory,
// and the output folder must exist. The default range is 24 frames.
Outcome range_run(const std::string& jobs, const std::string& output, const std::string& frames = "0:23") {
  return polyscene({"race1", "scenery1.lib", "scenery2.lib", "--frames", frames, "--size", "160x120", "--follow", "1",
                    "-j", jobs, "-o", output});
}

TEST_F(ExampleRace, RangePicturesAreTheSameForAnyNumberOfWorkers) {
  ScopedCurrentDirectory here(dir_);
  fs::create_directory(fs::path(dir_) / "jobs_1");
  // The run with one worker is the reference for the others.
  ASSERT_EQ(range_run("1", "jobs_1/f.tga").status, 0);
  const std::map<std::string, std::string> one = pictures_in(fs::path(dir_) / "jobs_1");
  // Checked first, so that an empty reference cannot match other empty directories.
  ASSERT_EQ(one.size(), 24u);
  // 40 asks for more workers than the range has frames.
  for (const std::string jobs : {"2", "3", "8", "40"}) {
    const std::string out = "jobs_" + jobs;
    fs::create_directory(fs::path(dir_) / out);
    const Outcome r = range_run(jobs, out + "/f.tga");
    EXPECT_EQ(r.status, 0) << jobs << ": " << r.err;
    EXPECT_TRUE(r.err.empty()) << jobs;
    // Also: nothing left beside them.
    EXPECT_TRUE(pictures_in(fs::path(dir_) / out) == one) << jobs;
  }
}

// A frame whose picture cannot be written stops the run with that frame's
// line, the lowest one whatever the workers finish first. Numbered names
// are the command's own, so anything but a regular file there (a FIFO, a
// directory) is refused before any frame is drawn; a frame that fails while
// the workers run is the frame workers' own test.
TEST_F(ExampleRace, AFailingFrameStopsTheRunWithTheLowestOne) {
  ScopedCurrentDirectory here(dir_);
  fs::create_directory(fs::path(dir_) / "whole");
  ASSERT_EQ(range_run("1", "whole/f.tga").status, 0);
  // What each frame should look like, for judging any picture a failing run leaves behind.
  const std::map<std::string, std::string> whole = pictures_in(fs::path(dir_) / "whole");
  struct Case {
    const char* plant;  // "fifo" or "directory", at frames 5 and 9
    const char* jobs;
  };
#if defined(_WIN32)
  // Windows has no FIFOs.
  const Case cases[] = {{"directory", "1"}, {"directory", "8"}};
#else
  const Case cases[] = {{"fifo", "1"}, {"fifo", "3"}, {"fifo", "8"}, {"directory", "1"}, {"directory", "8"}};
#endif
  int n = 0;
  for (const Case& c : cases) {
    // A numbered folder for each case, so nothing planted or drawn by one is seen by the next.
    const fs::path out = fs::path(dir_) / ("failing_" + std::to_string(n++));
    fs::create_directory(out);
    // Two frames are blocked so that the report has a choice to make: it must name 5 and not 9.
    for (const char* planted : {"f_00005.tga", "f_00009.tga"}) {
      const fs::path at = out / planted;
#if !defined(_WIN32)
      if (std::string(c.plant) == "fifo") {
        ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0);
        // The FIFO is in place, so the directory below must not be made at the same path.
        continue;
      }
#endif
      fs::create_directory(at);
    }
    // The path is relative to the scratch directory, so the error line is expected to begin with a
    // name such as failing_0/f_00005.tga.
    const Outcome r = range_run(c.jobs, (fs::path(out.filename()) / "f.tga").string());
    const std::string what = std::string(c.plant) + ", -j " + c.jobs;
    EXPECT_EQ(r.status, 1) << what;
    EXPECT_TRUE(one_line(r.err)) << what << ": " << r.err;
    // Only the start of the line is fixed; the reason after the file name is left open.
    EXPECT_EQ(r.err.rfind("polyscene: " + (fs::path(out.filename()) / "f_00005.tga").string() + ": ", 0), 0u)
        << what << ": " << r.err;
    const std::map<std::string, std::string> left = pictures_in(out);
    for (const auto& [name, bytes] : left) {
      // These two are the planted obstacles, not pictures.
      if (name == "f_00005.tga" || name == "f_00009.tga") continue;
      // Frames after the failing one may have been under way; nothing else
      // is there, no temporary file either.
      ASSERT_TRUE(whole.count(name) == 1) << what << ": " << name;
      // The assertion before this must stay fatal, because at() throws for a name that is not in
      // the map.
      EXPECT_TRUE(bytes == whole.at(name)) << what << ": " << name;
    }
    // Even the frames before the blocked one are absent, since the names are refused before
    // drawing starts.
    for (int f = 0; f < 5; ++f) EXPECT_EQ(left.count(frame_file_name("f.tga", f)), 0u) << what << f;
    // Just the two planted entries remain.
    EXPECT_EQ(left.size(), 2u) << what;
  }
}

}  // namespace
