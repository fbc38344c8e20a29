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

// Button bits.
inline constexpr int32_t kLeftButton = 1;
inline constexpr int32_t kRightButton = 2;
inline constexpr int32_t kMiddleButton = 4;

MouseState read_mouse();
void set_mouse_state(MouseState state);

// Pointer events between two panel calls. A press is latched for its batch,
// so a click whose press and release arrive together still reaches the
// panel once as held.
struct PointerBatch {
  int32_t x = -1;
  int32_t y = -1;
  int32_t held = 0;  // buttons down now
  int32_t pressed = 0;  // buttons that went down in this batch
};

void pointer_moved(PointerBatch* batch, int32_t x, int32_t y);
void pointer_button(PointerBatch* batch, int32_t bit, bool down);
// The state the next panel call reads; the batch then starts afresh.
MouseState end_pointer_batch(PointerBatch* batch);
