// Pointer events as the window turns them into our records, fed through
// SDL's own queue under its invisible driver.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/optional_tool.h"

#ifdef POLYSNAP_HAVE_WINDOW
#include <SDL.h>

#include "platform/mouse.h"
#include "platform/window/window.h"

namespace {

void push_button(Uint8 button, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = button;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.x = 10;
  e.button.y = 10;
  SDL_PushEvent(&e);
}

void push_motion(Uint32 state, int32_t dx, int32_t dy) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.state = state;
  e.motion.x = 10 + dx;
  e.motion.y = 10 + dy;
  e.motion.xrel = dx;
  e.motion.yrel = dy;
  SDL_PushEvent(&e);
}

struct Batch {
  int32_t count;
  WindowEvent pointer;  // the batch's one pointer record, if any
};

Batch next_batch() {
  WindowEvent events[16];
  Batch b{wait_window_events(0, events, 16), {}};
  for (int32_t i = 0; i < b.count; ++i)
    if (events[i].kind == WindowEventKind::kPointer) b.pointer = events[i];
  return b;
}

}  // namespace

TEST(WindowEvents, RightDragCountsWhereverItsBatchesSplit) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  std::string error;
  ASSERT_TRUE(open_window("window events", 64, 48, &error)) << error;
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);

  // The press alone in one batch; the movement and the release together in
  // the next: the movement was made with the button held, so it is a drag.
  push_button(SDL_BUTTON_RIGHT, true);
  EXPECT_EQ(next_batch().pointer.drag_x, 0);
  push_motion(SDL_BUTTON_RMASK, 7, -3);
  push_motion(SDL_BUTTON_RMASK, 2, 1);
  push_button(SDL_BUTTON_RIGHT, false);
  Batch split = next_batch();
  EXPECT_EQ(split.pointer.kind, WindowEventKind::kPointer);
  EXPECT_EQ(split.pointer.drag_x, 9);
  EXPECT_EQ(split.pointer.drag_y, -2);

  // Press, move and release in one batch.
  push_button(SDL_BUTTON_RIGHT, true);
  push_motion(SDL_BUTTON_RMASK, -4, 5);
  push_button(SDL_BUTTON_RIGHT, false);
  Batch whole = next_batch();
  EXPECT_EQ(whole.pointer.drag_x, -4);
  EXPECT_EQ(whole.pointer.drag_y, 5);

  // Moving with no button, or with the left one (the seek bar's), turns
  // nothing.
  push_motion(0, 6, 6);
  push_motion(SDL_BUTTON_LMASK, 6, 6);
  Batch plain = next_batch();
  EXPECT_EQ(plain.pointer.kind, WindowEventKind::kPointer);
  EXPECT_EQ(plain.pointer.drag_x, 0);
  EXPECT_EQ(plain.pointer.drag_y, 0);
  leave_window();
}

#else

TEST(WindowEvents, RightDragCountsWhereverItsBatchesSplit) {
  POLYSNAP_SKIP_UNLESS(false, "the window library was not built (needs SDL2, Debian package libsdl2-dev)");
}

#endif
