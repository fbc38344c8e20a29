/*
 * Keeps one process-wide mouse state and folds pointer events into batches that yield such states.
 */
#include "platform/mouse.h"

namespace {
MouseState g_mouse = kNoMouse;
}

MouseState read_mouse() { return g_mouse; }

void set_mouse_state(MouseState state) { g_mouse = state; }

void pointer_moved(PointerBatch* batch, int32_t x, int32_t y) {
  batch->x = x;
  batch->y = y;
}

void pointer_button(PointerBatch* batch, int32_t bit, bool down) {
  if (down) {
    batch->held |= bit;
    batch->pressed |= bit;
  } else {
    batch->held &= ~bit;
  }
}

MouseState end_pointer_batch(PointerBatch* batch) {
  // Left pressed and released in one batch: held 0, pressed 1, so buttons is 1.
  const MouseState state{batch->x, batch->y, batch->held | batch->pressed};
  batch->pressed = 0;
  return state;
}
