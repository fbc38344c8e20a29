#include "track/race_scene.h"

#include "scene/scene_store.h"
#include "track/race.h"
#include "track/shape_library.h"

void reset_scene() {
  reset_shapes();
  object_count = 0;
  car_count = 0;
  reset_race_state();
}

RaceSceneLoad load_race_scene(const std::string& directory, const std::vector<std::string>& libraries) {
  reset_scene();

  RaceSceneLoad result;
  for (const std::string& library_file : libraries) {
    const LibraryLoad library = load_shape_library(library_file, 1);
    if (!result.problem.empty()) continue;
    if (!library.found) {
      result.problem = library_file + ": cannot open library archive";
    } else if (library.limit != nullptr) {
      result.problem = std::string("limit reached: ") + library.limit;
    }
  }
  race_directory = directory;
  first_car_shape = static_cast<int16_t>(shape_count + 1);
  const int16_t shapes_before = shape_count;
  const int players_before = player_count;
  const RaceLoad race = load_race();
  if (result.problem.empty() && race.limit != nullptr) result.problem = std::string("limit reached: ") + race.limit;

  // The car loader appends nothing for a file it cannot use, so fewer shapes
  // than players means some car shows another's shape; name the files.
  if (shape_count - shapes_before < player_count - players_before) {
    for (int k = players_before + 1; k <= player_count; ++k) {
      if (car_shape_path(players[k].car_code).empty()) {
        result.missing_car_shapes.push_back(car_shape_file(players[k].car_code));
      }
    }
    if (result.missing_car_shapes.empty()) result.missing_car_shapes.push_back("a car shape file without a usable \"car1\" entry");
  }
  return result;
}
