/*
 * Turns polyview's arguments into a ViewRequest, and a viewer's state back into text: a polyscene
 * command line and a window title. The shared race parser does most of the parsing and leaves the
 * words listed as polyview's own in race.own, which parse_view_request then reads.
 * polyscene_command goes the other way and has to keep to the spellings that parser accepts, so a
 * change to one side needs the other checked.
 */
#include "driver/polyview.h"

#include <cstdio>
#include <cstdlib>

#include "base/text_escape.h"
#include "track/race.h"
#include "view/replay_panel.h"

namespace {

constexpr const char* kPolyviewUsage =
    "Usage: polyview [options] <race_directory> <library_archive>...\n"
    "\n"
    "Shows a race replay in a window, drawn as polyscene draws it, and plays it\n"
    "at its own speed (20 replay frames a second). Libraries are loaded in the\n"
    "order given. \"stxlat.cfg\", \"defmat.txt\" and the car shape files are read\n"
    "from the current directory, or --data.\n"
    "\n"
    "Options:\n"
    "  --frame N                replay frame to start at (default 0; not past the end)\n"
    "  --size WxH               window size in pixels (default 640x480)\n"
    "  --follow P               follow player P (default 1)\n"
    "  --view 1|3               following view: 1 close behind (default), 3 high behind\n"
    "  --camera X,Y,Z,YAW,PITCH start in the free view from this camera (see Cameras)\n"
    "  --background RRGGBB      what the window shows where nothing was drawn\n"
    "                           (default 87CEEB, a sky; F12 pictures fill it\n"
    "                           only when this is given)\n"
    "  --no-panel               leave the replay panel out\n"
    "  --paused                 start paused\n"
    "  --speed S                replay speed, 0.25 to 8 (default 1)\n"
    "  --no-overlay             no help box and no line about each change\n"
    "  -o, --output NAME        base name of F12 pictures (default view.tga, which\n"
    "                           gives view_00012.tga for frame 12; a name ending\n"
    "                           .png writes PNG; not a stream)\n"
    "  --data DIR               read stxlat.cfg, defmat.txt and the car shapes from DIR\n"
    "  --materials FILE         material table (default defmat.txt, as above)\n"
    "  -h, --help               show this text\n"
    "  --version                show the version\n"
    "\n"
    "Keys:\n"
    "  Space                    play or pause (at the end: play from the start)\n"
    "  Left, Right              one frame back or forward\n"
    "  Page Down, Page Up       10 seconds back or forward\n"
    "  Home, End                first or last frame\n"
    "  +, -                     double or halve the speed\n"
    "  F1, F3                   follow close behind, or high behind\n"
    "  Tab, Shift+Tab, 1-9      next, previous, or a player by number\n"
    "  F5                       free view: W/S forward/back, A/D left/right,\n"
    "                           Q/E down/up, right mouse button drag to turn\n"
    "  F11                      fullscreen\n"
    "  F12                      write the picture shown as a TGA or PNG file (no\n"
    "                           overlay), and print its name\n"
    "  C                        print the polyscene command for the view shown,\n"
    "                           and put it on the clipboard\n"
    "  H, ?                     show or hide the key help\n"
    "  Escape                   quit\n"
    "A left click or drag on the panel's seek bar moves the replay there.\n";

// An entry here takes the next argument as its value, while one in kOwnFlags stands alone; a new
// name in either needs a branch in parse_view_request, whose last branch treats what is left as
// --speed.
constexpr const char* kOwnOptions[] = {"--speed"};
constexpr const char* kOwnFlags[] = {"--paused", "--no-overlay"};

}  // namespace

const RaceCommand kPolyviewCommand{.program = "polyview",
                                   .usage = kPolyviewUsage,
                                   .frames = FrameRange::from_zero,
                                   .takes_picture_options = true,
                                   .needs_a_library = true,
                                   .car_shapes_must_load = true,
                                   .own_options = kOwnOptions,
                                   .own_flags = kOwnFlags,
                                   .follows_player_one = true};

// Sets the defaults before parsing, so given options overwrite them. A version request also
// returns nullopt, with *help false and no reason in *error, so a caller has to look for it
// beforehand.
std::optional<ViewRequest> parse_view_request(const std::vector<std::string>& args, std::string* error, bool* help) {
  ViewRequest view{};
  view.speed = 1.0;
  view.race.output = "view.tga";
  const ParseOutcome outcome = parse_race_arguments(kPolyviewCommand, args, &view.race, error);
  *help = outcome == ParseOutcome::help;
  if (outcome != ParseOutcome::run) return std::nullopt;
  // In the order given, so the last of several speeds holds: --speed 2 --speed 4 plays at 4.
  for (const OwnOption& own : view.race.own) {
    if (own.name == "--paused") {
      view.paused = true;
    } else if (own.name == "--no-overlay") {
      view.no_overlay = true;
    } else if (!parse_replay_speed(own.value, &view.speed, error)) {
      return std::nullopt;
    }
  }
  return view;
}

namespace {

// Seventeen significant digits bring back the same double when read again; 0.1 becomes
// 0.10000000000000001.
std::string number17(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

}  // namespace

std::string polyscene_command(const RaceOptions& race, const RaceView& look, int32_t frame, int32_t width,
                              int32_t height) {
  std::string line = "polyscene --frame " + std::to_string(frame);
  // A free camera leaves no player to follow, and the parser refuses --camera beside --follow, so
  // one or the other is written.
  if (look.free_camera) {
    const SceneCamera& c = *look.free_camera;
    line += " --camera " + number17(c.x) + "," + number17(c.y) + "," + number17(c.z) + "," + number17(c.yaw) + "," +
            number17(c.pitch);
  } else {
    line += " --follow " + std::to_string(look.follow) + " --view " + std::to_string(look.view);
  }
  line += " --size " + std::to_string(width) + "x" + std::to_string(height);
  if (!look.panel) line += " --no-panel";
  if (race.background_given) {
    char hex[8];
    // The mask drops the top byte that parse_background sets, so 0xFF87CEEB is written as 87CEEB,
    // the six digits --background wants, and fits the buffer with its end mark.
    std::snprintf(hex, sizeof hex, "%06X", race.background & 0xFFFFFFu);
    line += std::string(" --background ") + hex;
  }
  const auto word = [&line](std::string_view text) {
    line += ' ';
    line += shell_quoted(text);
  };
  if (!race.data_directory.empty()) {
    line += " --data";
    word(race.data_directory);
  }
  if (!race.materials.empty()) {
    line += " --materials";
    word(race.materials);
  }
  // A directory or library named like -old would be read as an option, so a -- goes before the
  // names when one of them starts with a dash.
  bool dashed = !race.race_directory.empty() && race.race_directory[0] == '-';
  for (const std::string& library : race.libraries) dashed = dashed || (!library.empty() && library[0] == '-');
  if (dashed) line += " --";
  // The race directory has to come first: the parser takes the first plain word for it and the
  // rest as libraries, in their order.
  word(race.race_directory);
  for (const std::string& library : race.libraries) word(library);
  return line;
}

std::string viewer_title(const std::string& race_directory, const Viewer& v) {
  // Cuts trailing slashes and then everything up to the last one left: replays/race1/ gives race1.
  // A lone / keeps its one character and is shown as it is.
  std::string name = race_directory;
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  const size_t slash = name.rfind('/');
  if (slash != std::string::npos && slash + 1 < name.size()) name = name.substr(slash + 1);
  const std::string dash = " \xE2\x80\x94 ";  // an em dash, in UTF-8 as titles are
  return "polyview" + dash + name + dash + replay_time_text(v.shown_frame) + " / " +
         replay_time_text(replay_last_frame) + dash + viewer_state_text(v);
}
