#include "driver/polyview.h"

#include <cstdlib>

#include "base/text_escape.h"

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
    "  F12                      write the picture shown as a TGA or PNG file\n"
    "  Escape                   quit\n"
    "A left click or drag on the panel's seek bar moves the replay there.\n";

constexpr const char* kOwnOptions[] = {"--speed"};
constexpr const char* kOwnFlags[] = {"--paused"};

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

std::optional<ViewRequest> parse_view_request(const std::vector<std::string>& args, std::string* error, bool* help) {
  ViewRequest view{};
  view.speed = 1.0;
  view.race.output = "view.tga";
  const ParseOutcome outcome = parse_race_arguments(kPolyviewCommand, args, &view.race, error);
  *help = outcome == ParseOutcome::help;
  if (outcome != ParseOutcome::run) return std::nullopt;
  for (const OwnOption& own : view.race.own) {
    if (own.name == "--paused") {
      view.paused = true;
    } else if (!parse_replay_speed(own.value, &view.speed, error)) {
      return std::nullopt;
    }
  }
  return view;
}
