// A picture of a race as every viewer and race command draws it: which
// camera, the cameras that follow a car, the display page it is drawn on,
// and one call that draws it, panel included.
#pragma once

#include <cstdint>
#include <optional>

struct SceneCamera {
  double x;
  double y;
  double z;
  double yaw;
  double pitch;
};

// What a picture of the race shows.
struct RaceView {
  std::optional<SceneCamera> free_camera;
  int16_t follow = 0;  // player number, 0 for the free camera
  int8_t view = 1;     // 1 or 3 when following
  bool panel = true;
};

// Where the free camera stands when none is given: south-west of the example
// race's start, looking north-east along the south straight and over the
// track.
inline constexpr SceneCamera kDefaultCamera{7.0, 1.0, 4.5, -0.75, -0.35};

// The camera behind and above a car, looking along its yaw.
SceneCamera follow_camera(double car_x, double car_y, double car_z, double car_yaw, int8_t view);

// Sets the camera the view asks for, from the cars' current places.
void place_race_camera(const RaceView& shown);

// Names the view and the followed player in the replay panel's caption.
void set_panel_view(const RaceView& shown);

// Opens the display page a race command draws on, at that size, as the
// render size and the target. The page is made on first use, so one that
// does not fit in memory fails here too; false then, with no page open.
bool open_view_page(int32_t width, int32_t height);

// One picture on the target: the cars at `frame`, the camera the view
// asks for, the scene and, with shown.panel, the replay panel, which may
// seek from the mouse. A seek moves the cars and draws the scene again, so
// the knob and the cars always show one frame. Returns the frame shown.
int32_t draw_view(int32_t frame, const RaceView& shown);
