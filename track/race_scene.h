// A whole race scene into the scene store: shape libraries in order, then
// the race directory with its cars following the libraries' shapes. The
// commands that show a race all load it this way, so what one lists is what
// another draws.
#pragma once

#include <string>
#include <vector>

struct RaceSceneLoad {
  std::string problem;  // empty, or the first library or capacity problem
  std::vector<std::string> missing_car_shapes;  // car shape files that did not load
};

// The scene store's shapes, objects and cars, and the race state, back to none.
void reset_scene();

// Clears the scene store's shapes, objects, cars and the race state first.
RaceSceneLoad load_race_scene(const std::string& directory, const std::vector<std::string>& libraries);
