/*
 * Checks how command words become requests. Help is judged on the words joined into one string,
 * while parse_snap_options works on the separate words, fills in options, positional words and an
 * error text, and returns an outcome that says which of them count. parse_request reads a shape
 * file, paint job and size from positional words, and output_name_for derives a picture's name
 * from another name. These last three are tested apart, with a table for each.
 */
#include "driver/command_line.h"

#include <gtest/gtest.h>

namespace {

TEST(CommandLine, HelpIsTheWholeJoinedText) {
  EXPECT_TRUE(is_help_request(join_arguments({})));
  EXPECT_TRUE(is_help_request(join_arguments({""})));
  EXPECT_TRUE(is_help_request(join_arguments({"/?"})));
  EXPECT_TRUE(is_help_request(join_arguments({"--HELP"})));
  EXPECT_TRUE(is_help_request(join_arguments({"--Help"})));
  EXPECT_FALSE(is_help_request(join_arguments({"car.3sh", "--help"})));
  EXPECT_FALSE(is_help_request(join_arguments({"/?", ""})));  // "/? " is not "/?"
  EXPECT_FALSE(is_help_request(join_arguments({"", ""})));  // a single space
  EXPECT_FALSE(is_help_request("-help"));
}

// polysnap's options: exactly an option, before the positional words, up
// to "--"; the rest is the old form, untouched.
TEST(CommandLine, SnapOptionsComeFirstAndExactly) {
  // Rows for help, version and error fill the other fields with defaults that are not compared;
  // only outcome and error count there. The default pose is turn 0 and zoom 1.
  const struct {
    std::vector<std::string> args;
    SnapParse outcome;
    std::vector<std::string> positional;
    const char* output;
    const char* materials;
    double turn, zoom;
    const char* error;
  } cases[] = {
      {{"car.3sh", "3"}, SnapParse::run, {"car.3sh", "3"}, "", "", 0, 1, ""},
      {{"-o", "x.tga", "--materials", "m.txt", "car.3sh"}, SnapParse::run, {"car.3sh"}, "x.tga", "m.txt", 0, 1, ""},
      {{"--turn", "-22.5", "--zoom", "0.25", "car.3sh"}, SnapParse::run, {"car.3sh"}, "", "", -22.5, 0.25, ""},
      {{"--zoom", "8", "--", "-h"}, SnapParse::run, {"-h"}, "", "", 0, 8, ""},
      {{"--", "--", "-o"}, SnapParse::run, {"--", "-o"}, "", "", 0, 1, ""},
      {{"car.3sh", "-o", "x.tga"}, SnapParse::run, {"car.3sh", "-o", "x.tga"}, "", "", 0, 1, ""},
      {{"-O", "x"}, SnapParse::run, {"-O", "x"}, "", "", 0, 1, ""},
      {{"--HELP"}, SnapParse::run, {"--HELP"}, "", "", 0, 1, ""},
      {{}, SnapParse::run, {}, "", "", 0, 1, ""},
      {{"-o", "-h", "car.3sh"}, SnapParse::run, {"car.3sh"}, "-h", "", 0, 1, ""},
      {{"-h", "car.3sh"}, SnapParse::help, {}, "", "", 0, 1, ""},
      {{"--turn", "5", "--help"}, SnapParse::help, {}, "", "", 0, 1, ""},
      {{"--version", "car.3sh"}, SnapParse::version, {}, "", "", 0, 1, ""},
      {{"--turn"}, SnapParse::error, {}, "", "", 0, 1, "option --turn needs a value"},
      {{"--turn", "1e999", "car.3sh"}, SnapParse::error, {}, "", "", 0, 1,
       "bad turn (want degrees, such as 90 or -22.5): 1e999"},
      {{"--turn", "5x", "car.3sh"}, SnapParse::error, {}, "", "", 0, 1,
       "bad turn (want degrees, such as 90 or -22.5): 5x"},
      {{"--zoom", "0.2499", "car.3sh"}, SnapParse::error, {}, "", "", 0, 1, "bad zoom (want 0.25 to 8): 0.2499"},
      {{"--zoom", "8.001", "car.3sh"}, SnapParse::error, {}, "", "", 0, 1, "bad zoom (want 0.25 to 8): 8.001"},
      {{"-o", "", "car.3sh"}, SnapParse::error, {}, "", "", 0, 1, "empty name for -o"},
  };
  for (const auto& c : cases) {
    std::string joined;
    // Brackets keep the word edges visible, so an empty word prints as [] in the trace.
    for (const auto& a : c.args) joined += "[" + a + "]";
    SCOPED_TRACE(joined);
    // Made anew for each row, so an option set by one row cannot pass for a default in the next.
    SnapOptions options;
    std::vector<std::string> positional;
    std::string error;
    ASSERT_EQ(parse_snap_options(c.args, &options, &positional, &error), c.outcome);
    EXPECT_EQ(error, c.error);
    if (c.outcome != SnapParse::run) continue;
    EXPECT_EQ(positional, c.positional);
    EXPECT_EQ(options.output, c.output);
    EXPECT_EQ(options.materials, c.materials);
    // Exact comparison works because -22.5, 0.25 and 8 have exact binary forms.
    EXPECT_EQ(options.pose.turn_degrees, c.turn);
    EXPECT_EQ(options.pose.zoom, c.zoom);
  }
}

struct RequestCase {
  std::vector<std::string> args;
  int16_t paint_job;
  // Sizes keep the low 16 bits as a signed number: 70000 - 65536 = 4464, and 40000 - 65536 =
  // -25536.
  int16_t width;
  int16_t height;
};

// A second word that reads as more than 16 is taken as the width, and the next word as the height:
// 640 480 gives paint job 1 at 640 by 480, and a further 99 is ignored. Zero takes the default, so
// 0 0 0 gives 1, 320 and 200, while negative values are kept.
TEST(CommandLine, PaintJobSizeAndShiftedForm) {
  const RequestCase cases[] = {
      {{"car.3sh"}, 1, 320, 200},
      {{"car.3sh", "--help"}, 1, 320, 200},
      {{"car.3sh", "3", "640"}, 3, 640, 200},
      {{"car.3sh", "16", "100", "100"}, 16, 100, 100},
      {{"car.3sh", "640", "480"}, 1, 640, 480},
      {{"car.3sh", "640", "480", "99"}, 1, 640, 480},
      {{"car.3sh", "17"}, 1, 17, 200},
      {{"car.3sh", "0", "0", "0"}, 1, 320, 200},
      {{"car.3sh", "1", "70000"}, 1, 4464, 200},
      {{"car.3sh", "1", "-5", "-7"}, 1, -5, -7},
      {{"car.3sh", "-3"}, -3, 320, 200},
      {{"car.3sh", "&H10", "&B1000000"}, 16, 64, 200},
      {{"car.3sh", "&H11"}, 1, 17, 200},
      {{"car.3sh", "65537"}, 1, 320, 200},  // low 16 bits: paint job 1
      {{"car.3sh", "32768"}, -32768, 320, 200},  // wraps negative: not shifted
      {{"car.3sh", "2", "40000"}, 2, -25536, 200},
  };
  for (const auto& c : cases) {
    const RenderRequest r = parse_request(c.args);
    EXPECT_EQ(r.paint_job, c.paint_job) << join_arguments(c.args);
    EXPECT_EQ(r.width, c.width) << join_arguments(c.args);
    EXPECT_EQ(r.height, c.height) << join_arguments(c.args);
    EXPECT_EQ(r.shape_file, c.args[0]);
  }
}

// The cut is at the last dot of the whole text, even when a backslash follows it: data.v2\car
// gives data.tga. A name without a dot gets the extension added.
TEST(CommandLine, OutputNameReplacesTheLastExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"car.3sh", "car.tga"},     {"car", "car.tga"},       {"car.", "car.tga"},
      {"data.v2\\car", "data.tga"}, {".\\car", ".tga"},      {"dir/x.y/car.3sh", "dir/x.y/car.tga"},
      {"a.b.c", "a.b.tga"},       {"", ".tga"},
  };
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(output_name_for(in), out) << in;
    // Another extension takes the place of "tga" (the web page's PNG).
    const std::string tga = out;
    // Drops the three letters of tga but keeps the dot, so car.tga becomes car.png and one table
    // serves both extensions.
    EXPECT_EQ(output_name_for(in, "png"), tga.substr(0, tga.size() - 3) + "png") << in;
  }
}

}  // namespace
