#include "platform/mouse.h"

namespace {
MouseState g_mouse = kNoMouse;
}

MouseState read_mouse() { return g_mouse; }

void set_mouse_state(MouseState state) { g_mouse = state; }
