// What a race viewer does without a window, shared by polyview and the web
// page: the replay clock, the keys and camera moves, and when to draw.
#pragma once

#include <cstdint>
#include <string>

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

// How long the line about a change stays up, in seconds of the clock.
inline constexpr double kStateLineSeconds = 2.0;

// What the viewer writes over its picture: the key help (H or ?) and one
// line about the last change. Never part of a saved picture.
struct ViewerOverlay {
  bool off;  // --no-overlay
  bool help;
  std::string state;  // empty when no line shows
  double state_until;
};

// What a viewer shows, window or not.
struct Viewer {
  RaceView look;  // the camera shown: a free camera, or a player followed
  ReplayClock clock;
  int32_t shown_frame;
  bool redraw;  // a picture is owed though the frame did not change
  ViewerOverlay overlay;
};

// The help box's lines, one key or group of keys each.
extern const char* const kViewerHelp[];
extern const int kViewerHelpLines;

// Draws the frame due at `now` on the target, with the overlay, when it is
// not the one shown or a picture is owed (the state line running out owes
// one); true when it drew. A seek by the panel moves the clock to the frame
// shown.
bool viewer_draw(Viewer* v, double now);
// Draws the frame shown again without the overlay, for a picture to save;
// a picture is owed afterwards.
void viewer_draw_plain(Viewer* v);
// Seconds until viewer_draw has something new to draw: the next frame or
// the state line's end; negative when nothing will change by itself.
double viewer_next_change_in(const Viewer& v, double now);
// Shows `text` in the state line from `now` for kStateLineSeconds.
void viewer_say(Viewer* v, std::string text, double now);
// "paused", or "playing" with the speed when it is not 1x.
std::string viewer_state_text(const Viewer& v);
// "0.25x", "1x", "8x".
std::string speed_text(double speed);

// The keys every viewer shares, all but F11, F12, C and Escape; false for
// any other. Each of them owes a picture, and those that change what is
// shown say so in the state line.
bool viewer_key(Viewer* v, Key key, bool shift, int8_t digit, double now);
// A right-button drag: turns the free camera, and nothing while following.
void viewer_turn(Viewer* v, int32_t dx, int32_t dy);
// A pointer event, with the mouse the next panel call reads: a picture is
// owed when the panel would seek to a frame not shown.
void viewer_pointer(Viewer* v, const MouseState& mouse);
