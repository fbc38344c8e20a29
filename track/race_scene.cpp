/*
 * Fills an emptied scene store with the shape libraries and then the race, whose car shapes are
 * numbered from the first slot after the libraries. Loading goes on past a problem and only the
 * first one is reported, while car shapes that failed are listed apart.
 */
#include "track/race_scene.h"

#include "scene/scene_store.h"
#include "base/text_escape.h"
#include "track/race.h"
#include "track/shape_library.h"
#include "track/track.h"

void reset_scene() {
  reset_scene_store();
  reset_race_state();
}

RaceSceneLoad load_race_scene(const std::string& directory, const std::vector<std::string>& libraries,
                              const std::string& data) {
  reset_scene();

  RaceSceneLoad result;
  for (const std::string& library_file : libraries) {
    const LibraryLoad library = load_shape_library(library_file, 1);
    if (!result.problem.empty()) continue;
    if (!library.found) {
      result.problem = cut_quoted_text(library_file) + ": cannot open library archive";
    } else if (library.limit != nullptr) {
      result.problem = std::string("limit reached: ") + library.limit;
    }
  }
  // Both directories are set after reset_scene, which clears them, and before load_race, which
  // reads them.
  race_directory = directory;
  data_directory = data;
  // Taken only now, because shape_count has to include the libraries' shapes.
  first_car_shape = static_cast<int16_t>(shape_count + 1);
  const RaceLoad race = load_race();
  if (result.problem.empty() && race.limit != nullptr) result.problem = std::string("limit reached: ") + race.limit;
  // A car without its shape would show another car's.
  result.missing_car_shapes = race.car_shape_failures;
  return result;
}

std::string car_shape_failure_text(const CarShapeFailure& failure) {
  std::string text = escaped_text(failure.file);
  if (failure.status != LoadStatus::cannot_open) {
    text += ": ";
    text += load_status_text(failure.status);
  }
  return text;
}
