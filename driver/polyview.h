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
};

// Parses the arguments (without the program name) through the race
// commands' front end. On failure returns nullopt with the reason in *error;
// a help request sets *help.
std::optional<ViewRequest> parse_view_request(const std::vector<std::string>& args, std::string* error, bool* help);

extern const RaceCommand kPolyviewCommand;
