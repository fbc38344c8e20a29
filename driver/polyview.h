// polyview: a race replay in a window. What needs no window lives here: the
// arguments and the replay clock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "driver/race_command.h"
#include "track/race.h"  // kReplayFramesPerSecond

struct ViewRequest {
  // Follows player 1 unless a free camera was given; race.output is the base
  // of F12 pictures, frame_file_name(output, frame).
  RaceOptions race;
  bool paused;
  double speed;
};

// Parses the arguments (without the program name) through the race
// commands' front end. On failure returns nullopt with the reason in *error;
// a help request sets *help.
std::optional<ViewRequest> parse_view_request(const std::vector<std::string>& args, std::string* error, bool* help);

extern const RaceCommand kPolyviewCommand;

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
