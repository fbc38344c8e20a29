// A viewer's input as our own small records: the keys it knows and the
// events a window gives. Nothing here opens a window, so code that only
// acts on input needs no window library.
#pragma once

#include <cstdint>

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
  kHelp,  // H or ?
  kC,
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
