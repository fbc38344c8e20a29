/*
 * Turns a RaceView into a picture: the cars are placed for a frame, the camera is worked out from
 * their places, and the scene is rendered. draw_view runs these steps in that order and hands the
 * frame over in the global replay_frame, which the panel may change while it draws. open_view_page
 * sets the target and the render size.
 */
#include "view/race_view.h"

#include "base/sincos.h"
#include "geometry/camera.h"
#include "geometry/frame.h"
#include "raster/display.h"
#include "raster/surface.h"
#include "scene/scene_store.h"
#include "track/race.h"
#include "view/replay_panel.h"

bool open_view_page(int32_t width, int32_t height) {
  close_display();
  target_image = nullptr;
  render_width = static_cast<int16_t>(width);
  render_height = static_cast<int16_t>(height);
  if (open_display(width, height, 32, 1, true) != 0 || display_page() == nullptr) {
    close_display();
    return false;
  }
  target_image = display_page();
  return true;
}

SceneCamera follow_camera(double car_x, double car_y, double car_z, double car_yaw, int8_t view) {
  // A camera with the car's yaw looks where the car's nose points:
  // (-sin yaw, cos yaw) in the ground plane.
  // Close enough that a car fills a good part of the picture.
  const double back = view == 3 ? 2.4 : 0.9;
  const double up = view == 3 ? 1.4 : 0.3;
  const double pitch = view == 3 ? -0.5 : -0.2;
  double sin_yaw;
  double fy;
  cr_sincos(car_yaw, &sin_yaw, &fy);
  // At yaw 0 the nose points along +y, so view 1 puts the camera at (x, y - 0.9, z + 0.3).
  const double fx = -sin_yaw;
  return SceneCamera{car_x - back * fx, car_y - back * fy, car_z + up, car_yaw, pitch};
}

void place_race_camera(const RaceView& shown) {
  SceneCamera c = shown.free_camera.value_or(kDefaultCamera);
  // A followed player without a car leaves the free or default camera in place.
  if (shown.follow != 0) {
    const CarObject* car = car_of_player(shown.follow);
    if (car != nullptr) c = follow_camera(car->x, car->y, car->z, car->yaw, shown.view);
  }
  camera = Camera{c.x, c.y, c.z, c.yaw, c.pitch, 0.0};
}

void set_panel_view(const RaceView& shown) {
  view_mode = static_cast<int8_t>(shown.follow != 0 ? shown.view : 0);
  followed_player = shown.follow != 0 ? shown.follow : 1;
}

int32_t draw_view(int32_t frame, const RaceView& shown) {
  const auto draw_scene = [&] {
    place_cars_at_frame();
    place_race_camera(shown);
    render_frame();
  };
  replay_frame = frame;
  draw_scene();
  if (!shown.panel) return frame;
  draw_replay_panel();
  // The panel writes a seek into replay_frame after the cars were drawn for the old frame.
  if (replay_frame != frame) {
    draw_scene();
    draw_replay_panel();
  }
  return replay_frame;
}
