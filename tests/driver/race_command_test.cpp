// The front end the race commands share: one frame parser, one set of error
// texts, the options a command declares for itself, and a race directory
// named with backslashes reaching the same place for every command.
#include "driver/race_command.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <cstdio>
#include <string>
#include <vector>

#include "driver/polyscene.h"
#include "driver/scenedump.h"
#include "tests/support/command_run.h"
#include "tests/support/race_builder.h"

namespace {

TEST(FrameNumber, OneParserTwoRanges) {
  const struct {
    const char* text;
    // Whether each range accepts the text. The two differ only for numbers below zero; "-0" passes
    // both because its value is 0.
    bool any_ok;
    bool from_zero_ok;
    int32_t value;
  } cases[] = {
      {"0", true, true, 0},
      {"17", true, true, 17},
      {"+3", true, true, 3},
      {"-0", true, true, 0},
      {"007", true, true, 7},
      {"2147483647", true, true, INT32_MAX},
      {"-5", true, false, -5},
      {"-2147483648", true, false, INT32_MIN},
      {"2147483648", false, false, 0},
      {"-2147483649", false, false, 0},
      {"99999999999999999999", false, false, 0},
      {"", false, false, 0},
      {"+", false, false, 0},
      {"-", false, false, 0},
      {" 1", false, false, 0},
      {"1 ", false, false, 0},
      {"12x", false, false, 0},
      {"1e3", false, false, 0},
      {"--1", false, false, 0},
      {"&H10", false, false, 0},
  };
  for (const auto& c : cases) {
    for (const FrameRange range : {FrameRange::any, FrameRange::from_zero}) {
      const bool ok = range == FrameRange::any ? c.any_ok : c.from_zero_ok;
      // A value that no row expects, so a failed parse that writes to frame anyway is caught
      // below.
      int32_t frame = 12345;
      std::string error;
      EXPECT_EQ(parse_frame_number(c.text, range, &frame, &error), ok) << "[" << c.text << "]";
      if (ok) {
        EXPECT_EQ(frame, c.value) << c.text;
      } else {
        EXPECT_EQ(frame, 12345) << c.text;
        EXPECT_NE(error.find(c.text), std::string::npos) << error;
      }
    }
  }
}

// What follows "<program>: " on the one line of an error.
std::string reason(const CommandRun& r, const std::string& program) {
  // Every error shares this shape: status 1, nothing on standard output, and a single line, shown
  // by the first newline being the last character. The text returned keeps that newline.
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.out.empty());
  EXPECT_EQ(r.err.rfind(program + ": ", 0), 0u) << r.err;
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  // The 2 skips the colon and the space after the program name.
  return r.err.substr(program.size() + 2);
}

TEST(RaceCommands, SameMistakeSameText) {
  // Each list goes to both programs unchanged. 4294967296 is 2 to the 32nd, which would pass as
  // frame 0 if it were cut down to 32 bits instead of refused.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--frame", "12x", "race", "a.lib"},
           {"--frame", "4294967296", "race", "a.lib"},
           {"--frame"},
           {},
           {"--bogus", "race", "a.lib"},
           {"nowhere", "a.lib"},
           {"--frame", "--help", "race", "a.lib"},  // a value, not a request for help
           {"--frame", "-h", "race", "a.lib"},
       }) {
    const std::string dump = reason(run_command(run_scenedump, args), "scenedump");
    const std::string scene = reason(run_command(run_polyscene, args), "polyscene");
    // With the program name taken off, the two messages must match to the letter, including the
    // hint to try --help.
    EXPECT_EQ(dump, scene);
  }
  // No library is named and "r" need not exist: the frame number is judged while the arguments are
  // read, before the race directory is looked at.
  EXPECT_EQ(reason(run_command(run_scenedump, {"--frame", "x", "r"}), "scenedump"),
            "bad frame number (want a whole number within 32 bits): x (try --help)\n");
  // -1 is a well-formed number that is merely out of range for polyscene, so it gets a different
  // text from "x".
  EXPECT_EQ(reason(run_command(run_polyscene, {"--frame", "-1", "r", "a.lib"}), "polyscene"),
            "frame number below 0: -1 (try --help)\n");
  EXPECT_EQ(reason(run_command(run_polyscene, {"--frames", "-1:3", "r", "a.lib"}), "polyscene"),
            "bad frame range (want A:B with 0 <= A <= B, or A:): -1:3 (try --help)\n");
}

// Help is asked for where an option can stand; an option's value is its
// value whatever it looks like, and after "--" every argument is a name.
TEST(RaceCommands, HelpOnlyWhereAnOptionCanStand) {
  // The output column is compared only when the outcome is run. There "scene.tga" is the default
  // name, so it shows that -h or --version was not taken for the picture's name, while "-h" shows
  // that it was.
  const struct {
    std::vector<std::string> args;
    ParseOutcome outcome;
    const char* output;
  } cases[] = {
      {{"-h"}, ParseOutcome::help, ""},
      {{"race", "a.lib", "--help"}, ParseOutcome::help, ""},
      {{"--bogus", "-h"}, ParseOutcome::help, ""},
      {{"--no-panel", "-h", "race"}, ParseOutcome::help, ""},
      {{"-o", "-h", "race", "a.lib"}, ParseOutcome::run, "-h"},
      {{"--output", "--help", "race", "a.lib"}, ParseOutcome::run, "--help"},
      {{"-o", "x.tga", "-o", "-h", "race", "a.lib"}, ParseOutcome::run, "-h"},
      {{"--frames", "-h", "race", "a.lib"}, ParseOutcome::run, "scene.tga"},  // polyscene's own, read later
      {{"--size", "--help", "race", "a.lib"}, ParseOutcome::error, ""},
      {{"race", "a.lib", "--", "-h"}, ParseOutcome::run, "scene.tga"},
      {{"--version"}, ParseOutcome::version, ""},
      {{"race", "--version", "--bogus"}, ParseOutcome::version, ""},
      {{"--version", "-h"}, ParseOutcome::help, ""},
      {{"-o", "--version", "race", "a.lib"}, ParseOutcome::run, "--version"},
      {{"--data", "--version", "race", "a.lib"}, ParseOutcome::run, "scene.tga"},
      {{"--materials", "-h", "race", "a.lib"}, ParseOutcome::run, "scene.tga"},
      {{"race", "a.lib", "--", "--version"}, ParseOutcome::run, "scene.tga"},
  };
  // Three rules meet in these rows. Help wins over an unknown option and over --version, in
  // whichever order they come. --version likewise wins over an unknown option. An option that
  // takes a value swallows the next argument first, so "--size --help" is a bad size and not a
  // request for help.
  for (const auto& c : cases) {
    std::string joined;
    for (const auto& a : c.args) joined += "[" + a + "]";
    RaceOptions options;
    std::string error;
    EXPECT_EQ(parse_race_arguments(kPolysceneCommand, c.args, &options, &error), c.outcome) << joined;
    if (c.outcome == ParseOutcome::run) {
      EXPECT_EQ(options.output, c.output) << joined;
    }
  }
}

TEST(RaceCommands, DataAndMaterialsAreEveryCommandsAndNeedAName) {
  const struct {
    std::vector<std::string> args;
    const char* data;
    const char* materials;
    const char* error;  // empty for a run
  } cases[] = {
      {{"--data", "d", "race"}, "d", "", ""},
      {{"race", "--materials", "m.txt"}, "", "m.txt", ""},
      {{"--data", "d", "--materials", "m.txt", "--data", "e", "race"}, "e", "m.txt", ""},
      {{"--data", "", "race"}, "", "", "empty name for --data"},
      {{"--materials", "", "race"}, "", "", "empty name for --materials"},
      {{"race", "--data"}, "", "", "option --data needs a value"},
  };
  // The same rows run for a command that needs no library and for one that does, to show that both
  // options are shared and behave alike.
  for (const RaceCommand* command : {&kSceneDumpCommand, &kPolysceneCommand}) {
    for (const auto& c : cases) {
      RaceOptions options;
      std::string error;
      std::vector<std::string> args = c.args;
      // Added at the end, where it is normally just one more name. After a trailing --data,
      // though, it becomes that option's value.
      if (command->needs_a_library) args.push_back("a.lib");
      const ParseOutcome outcome = parse_race_arguments(*command, args, &options, &error);
      SCOPED_TRACE(std::string(command->program) + " " + c.error);
      if (*c.error == '\0') {
        ASSERT_EQ(outcome, ParseOutcome::run) << error;
        // A repeated option keeps its last value, so "--data d ... --data e" ends as "e".
        EXPECT_EQ(options.data_directory, c.data);
        EXPECT_EQ(options.materials, c.materials);
      } else if (command->needs_a_library && std::string(c.error).find("needs a value") != std::string::npos) {
        // "a.lib" is then --data's value.
        EXPECT_EQ(outcome, ParseOutcome::error);
      } else {
        EXPECT_EQ(outcome, ParseOutcome::error);
        EXPECT_EQ(error, c.error);
      }
    }
  }
}

TEST(RaceCommands, BackslashDirectoryReachesTheSamePlaceForBoth) {
  const std::string dir = make_scratch_directory("ps_race_cmd_");
  {
    // Held in an inner block so that the old working directory is back before the scratch tree is
    // removed.
    ScopedCurrentDirectory here(dir);
    ASSERT_TRUE(std::filesystem::create_directory("sub"));
    ASSERT_TRUE(std::filesystem::create_directory("sub/race1"));
    // Both get past the directory check; polyscene then stops at the library.
    EXPECT_EQ(run_command(run_scenedump, {"sub\\race1"}).status, 0);
    // Where a backslash is an ordinary character in a file name, "sub\race1" would name nothing. A
    // complaint about the library, and not about the directory, shows that it was read as
    // sub/race1.
    EXPECT_EQ(reason(run_command(run_polyscene, {"sub\\race1", "none.lib"}), "polyscene"),
              "none.lib: cannot open library archive\n");
  }
  remove_directory_tree(dir);
}

// Options listed here take the next argument as their value; those in the flags list below stand
// alone.
constexpr const char* kOwnValues[] = {"--speed"};
constexpr const char* kOwnFlags[] = {"--paused"};
// A command made up for these tests, with one option of each kind of its own, so the shared parser
// is tried without any real viewer. It follows player 1 unless told otherwise, which the view
// arguments test relies on.
const RaceCommand kViewer{.program = "viewer",
                          .usage = "Usage: viewer\n",
                          .frames = FrameRange::from_zero,
                          .takes_picture_options = true,
                          .needs_a_library = true,
                          .car_shapes_must_load = true,
                          .own_options = kOwnValues,
                          .own_flags = kOwnFlags,
                          .follows_player_one = true};

TEST(RaceCommands, OwnOptionsComeBackInOrderSharedOnesParsed) {
  RaceOptions options;
  std::string error;
  // Options stand before, between and after the names on purpose. Whatever is neither an option
  // nor a value is a name: the first is the race directory, the rest are libraries in the order
  // given.
  ASSERT_EQ(parse_race_arguments(kViewer,
                                 {"--speed", "2", "dir", "--frame", "+9", "--paused", "--size", "320x200", "--follow",
                                  "2", "--view", "3", "--no-panel", "-o", "shot.tga", "a", "b", "--speed", "0.5"},
                                 &options, &error),
            ParseOutcome::run)
      << error;
  EXPECT_EQ(options.race_directory, "dir");
  EXPECT_EQ(options.libraries, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(options.frame, 9);
  EXPECT_TRUE(options.frame_given);
  EXPECT_EQ(options.width, 320);
  EXPECT_EQ(options.height, 200);
  EXPECT_EQ(options.follow, 2);
  EXPECT_EQ(options.view, 3);
  EXPECT_FALSE(options.panel);
  EXPECT_EQ(options.output, "shot.tga");
  // The command's own options are handed back as text for it to interpret, with repeats kept and
  // not merged. A flag comes back with an empty value.
  ASSERT_EQ(options.own.size(), 3u);
  EXPECT_EQ(options.own[0].name, "--speed");
  EXPECT_EQ(options.own[0].value, "2");
  EXPECT_EQ(options.own[1].name, "--paused");
  EXPECT_EQ(options.own[1].value, "");
  EXPECT_EQ(options.own[2].value, "0.5");

  // A listing command takes none of the picture options nor another's own.
  for (const char* option : {"--size", "--follow", "--no-panel", "-o", "--paused", "--frames"}) {
    RaceOptions listing;
    EXPECT_EQ(parse_race_arguments(kSceneDumpCommand, {option, "1", "dir"}, &listing, &error), ParseOutcome::error)
        << option;
    // The same error string serves every turn of the loop, so the exact match also requires each
    // failed parse to replace the text and not add to it.
    EXPECT_EQ(error, std::string("unknown option: ") + option);
  }
  RaceOptions missing;
  EXPECT_EQ(parse_race_arguments(kViewer, {"dir", "a", "--speed"}, &missing, &error), ParseOutcome::error);
  EXPECT_EQ(error, "option --speed needs a value");
}

// The web page's address: the same options, read the same way, with no race
// among them, since its race comes from its files.
TEST(RaceCommands, ViewArgumentsAreTheOptionsAlone) {
  RaceOptions options;
  std::string error;
  // Only options are passed, so the library this command otherwise needs is not demanded here.
  ASSERT_EQ(parse_race_view_arguments(kViewer, {"--size", "320x200", "--view", "3", "--paused"}, &options, &error),
            ParseOutcome::run)
      << error;
  EXPECT_EQ(options.width, 320);
  EXPECT_EQ(options.follow, 1);  // the viewer's player 1, as with a race given
  EXPECT_EQ(options.view, 3);
  ASSERT_EQ(options.own.size(), 1u);
  EXPECT_EQ(options.own[0].name, "--paused");
  EXPECT_TRUE(options.race_directory.empty());
  EXPECT_TRUE(options.libraries.empty());

  // Each list has one fault for both parsers to find. The size with a newline in it must fail as a
  // whole; the text after the newline is not an option of its own.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--size", "0x10"},
           {"--size", "320x200\n--no-panel"},
           {"--camera", "1,,2,3,4"},
           {"--follow", "2", "--camera", "1,2,3,4,5"},
           {"--follow", "51"},
           {"--frame", "-1"},
           {"--bogus"},
           {"--frame"},
       }) {
    // The names go in front, so a trailing "--frame" still lacks its value and the only fault left
    // is the option's.
    std::vector<std::string> with_race{"dir", "a.lib"};
    with_race.insert(with_race.end(), args.begin(), args.end());
    RaceOptions command;
    std::string command_error;
    EXPECT_EQ(parse_race_arguments(kViewer, with_race, &command, &command_error), ParseOutcome::error);
    RaceOptions view;
    EXPECT_EQ(parse_race_view_arguments(kViewer, args, &view, &error), ParseOutcome::error) << command_error;
    // The other parser's message is the expected text, so a new wording needs no change here, but
    // the two must change together.
    EXPECT_EQ(error, command_error);
  }
  RaceOptions named;
  // The word that would be the race directory on a command line is refused here and named in the
  // error.
  EXPECT_EQ(parse_race_view_arguments(kViewer, {"--follow", "2", "dir"}, &named, &error), ParseOutcome::error);
  EXPECT_EQ(error, "not an option: dir");
}

}  // namespace
