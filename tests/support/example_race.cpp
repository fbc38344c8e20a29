/*
 * Loads the example race with its own directory as the current one, since the file names are
 * relative, and opens the view page only after the race has loaded.
 */
#include "tests/support/example_race.h"

#include <string>

#include "scene/materials.h"
#include "tests/support/race_builder.h"
#include "track/race_scene.h"
#include "view/engine_state.h"
#include "view/race_view.h"

bool load_example_race(int32_t width, int32_t height) {
  {
    ScopedCurrentDirectory here(std::string(POLYSNAP_SOURCE_DIR) + "/examples/race");
    reset_engine_state();
    if (!load_race_scene("race1", {"scenery1.lib", "scenery2.lib"}).problem.empty()) return false;
    load_materials();
  }
  return open_view_page(width, height);
}
