// A whole race scene into the scene store: shape libraries in order, then
// the race directory with its cars following the libraries' shapes. The
// commands that show a race all load it this way, so what one lists is what
// another draws.
#pragma once

#include <string>
#include <vector>

#include "track/race.h"

struct RaceSceneLoad {
  std::string problem;  // empty, or the first library or capacity problem
  std::vector<CarShapeFailure> missing_car_shapes;  // car shapes that did not load, in player order
};

// The scene store and the race state back to how a new process finds them.
void reset_scene();

// Clears the scene store's shapes, objects, cars and the race state first.
// `data` is the data directory (track.h) the race's own files come from.
RaceSceneLoad load_race_scene(const std::string& directory, const std::vector<std::string>& libraries,
                              const std::string& data = "");

// What a message says of a car shape that did not load: the file's name,
// escaped (it comes from a replay file's car code), then ": " and the
// reason, except for a file that did not open, whose name says enough.
std::string car_shape_failure_text(const CarShapeFailure& failure);
