// What a race viewer does without a window, shared by polyview and the web
// page: the replay clock, the keys and camera moves, and when to draw.
#pragma once

#include <cstdint>

#include "platform/keys.h"
#include "platform/mouse.h"
#include "view/race_view.h"

inline constexpr double kSlowestSpeed = 0.25;
inline constexpr double kFastestSpeed = 8.0;

// The replay runs on the wall clock: the frame shown is the anchor frame
// plus the seconds since the anchor x 20 x speed, so a slow render skips
// frames instead of slowing the replay.
struct ReplayClock {
  int32_t anchor_frame;
  double anchor_seconds;
  double speed;
  bool paused;
};

// The frame shown at `now`, within 0 to last. Reaching last pauses there.
int32_t clock_frame(ReplayClock* clock, double now, int32_t last);
// Shows `frame` (clamped to 0 to last) from now on, playing or paused.
void clock_seek(ReplayClock* clock, int32_t frame, double now, int32_t last);
// Space: pause, or play on; at the last frame play starts again from 0.
void clock_toggle(ReplayClock* clock, double now, int32_t last);
// Doubles (factor 2) or halves (0.5) the speed within 1/4x to 8x; the frame
// shown does not jump.
void clock_scale_speed(ReplayClock* clock, double factor, double now, int32_t last);
// Seconds until the next frame is due; negative while paused.
double clock_next_frame_in(const ReplayClock& clock, double now);

// What a viewer shows, window or not.
struct Viewer {
  RaceView look;  // the camera shown: a free camera, or a player followed
  ReplayClock clock;
  int32_t shown_frame;
  bool redraw;  // a picture is owed though the frame did not change
};

// Draws the frame due at `now` on the target when it is not the one shown
// or a picture is owed; true when it drew. A seek by the panel moves the
// clock to the frame shown.
bool viewer_draw(Viewer* v, double now);

// The keys every viewer shares, all but F11, F12 and Escape; false for any
// other. Each of them owes a picture.
bool viewer_key(Viewer* v, Key key, bool shift, int8_t digit, double now);
// A right-button drag: turns the free camera, and nothing while following.
void viewer_turn(Viewer* v, int32_t dx, int32_t dy);
// A pointer event, with the mouse the next panel call reads: a picture is
// owed when the panel would seek to a frame not shown.
void viewer_pointer(Viewer* v, const MouseState& mouse);
