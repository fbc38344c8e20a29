// Mouse state for the replay panel. This machine has no pointer device of
// its own: the state is "no mouse" until a tool or test sets one.
#pragma once

#include <cstdint>

struct MouseState {
  int32_t x;  // display-page pixels
  int32_t y;
  int32_t buttons;  // bit 0 the left button
};

inline constexpr MouseState kNoMouse{-1, -1, -1};

MouseState read_mouse();
void set_mouse_state(MouseState state);
