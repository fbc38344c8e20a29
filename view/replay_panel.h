// The replay viewer's control panel: seek bar, knob, times and the caption
// of the camera view, drawn on the display page; a left click on the bar
// seeks.
#pragma once

#include <cstdint>
#include <string>

#include "platform/mouse.h"

// The panel's box ends this many pixels from the page's top.
inline constexpr int kReplayPanelBottom = 128;

extern int8_t view_mode;  // 0 or 5 free view, 1 the F1 view, 3 the F3 view
extern int16_t followed_player;  // index into players

// The caption back to the free view and the mouse to none, as a new process
// finds them.
void reset_replay_panel();

void draw_replay_panel();

// The frame the panel seeks to for this mouse: the left button alone down
// on the bar's band, at the render width. False anywhere else, and while
// the race has no frames to seek among.
bool panel_seek_frame(const MouseState& mouse, int32_t* frame);

// "m:ss.hh" for a replay frame (20 frames a second).
std::string replay_time_text(int32_t frame);

// The caption for the current view_mode and followed_player.
std::string view_caption();
