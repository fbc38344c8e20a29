/*
 * Puts the process back to its starting state by calling each layer's own reset.
 */
#include "view/engine_state.h"

#include "geometry/camera.h"
#include "scene/materials.h"
#include "scene/scene_store.h"
#include "track/race.h"
#include "view/replay_panel.h"

void reset_engine_state() {
  reset_scene_store();
  reset_materials();
  reset_camera();
  reset_race_state();
  reset_replay_panel();
}
