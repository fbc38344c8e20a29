// polyview: a race replay in a window. Its arguments; the viewer itself,
// which needs no window, is in view/viewer.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "driver/race_command.h"
#include "view/viewer.h"

struct ViewRequest {
  // Follows player 1 unless a free camera was given; race.output is the base
  // of F12 pictures, frame_file_name(output, frame).
  RaceOptions race;
  bool paused;
  double speed;
  bool no_overlay;
};

// Parses the arguments (without the program name) through the race
// commands' front end. On failure returns nullopt with the reason in *error;
// a help request sets *help.
std::optional<ViewRequest> parse_view_request(const std::vector<std::string>& args, std::string* error, bool* help);

extern const RaceCommand kPolyviewCommand;

// The polyscene command, one line, that draws what the viewer shows: the
// frame, the free camera's numbers to 17 significant digits or the player
// followed and the view, the page's size and the picture options given,
// every word shell-quoted.
std::string polyscene_command(const RaceOptions& race, const RaceView& look, int32_t frame, int32_t width,
                              int32_t height);

// "polyview — race1 — 0:05.60 / 0:09.95 — paused": the race directory's
// last name, the time shown and the time at the end, and the state.
std::string viewer_title(const std::string& race_directory, const Viewer& v);
