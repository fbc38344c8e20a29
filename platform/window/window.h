// A window on the desktop that shows the display page, and its input as
// our own small records. SDL stays behind this header.
#pragma once

#include <cstdint>
#include <string>

enum class WindowEventKind : uint8_t {
  kNone,
  kQuit,  // the window was closed
  kKey,  // a key went down (repeats included)
  kResized,  // the page must be drawn again at the new size
  kExposed,  // the page must be shown again as it is
  kPointer,  // the mouse moved or a button changed; see the platform mouse
};

enum class Key : uint8_t {
  kOther,
  kSpace,
  kLeft,
  kRight,
  kPageUp,
  kPageDown,
  kHome,
  kEnd,
  kPlus,
  kMinus,
  kTab,
  kDigit,  // 1 to 9, in WindowEvent::digit
  kF1,
  kF3,
  kF5,
  kF11,
  kF12,
  kEscape,
  kW,
  kA,
  kS,
  kD,
  kQ,
  kE,
};

struct WindowEvent {
  WindowEventKind kind;
  Key key;
  bool shift;
  int8_t digit;
  int32_t width;  // kResized
  int32_t height;
  // kPointer: the pointer's movement while the right button was down, as
  // each motion event saw it, so a drag whose release comes in the same
  // batch still counts.
  int32_t drag_x;
  int32_t drag_y;
};

// Opens a resizable window of the given size. False, with the reason in
// *error, when there is no display to open it on. An invisible video driver
// ("offscreen", "dummy") counts as no display unless SDL_VIDEODRIVER chose it.
bool open_window(const char* title, int32_t width, int32_t height, std::string* error);
void close_window();

// Copies a page of 0xAARRGGBB words, `pitch` bytes a row, into the window
// and shows it; the alpha byte is ignored. False when the window has no
// surface to draw on.
bool present_pixels(void* pixels, int32_t width, int32_t height, int32_t pitch);

void toggle_fullscreen();

// Waits up to timeout_ms (negative: without limit) for an event, then takes
// every event already queued: one batch. Returns the events of the batch
// that matter to a viewer, at most `capacity`, and sets the platform mouse
// state for the panel call that follows the batch.
int32_t wait_window_events(int32_t timeout_ms, WindowEvent* events, int32_t capacity);
