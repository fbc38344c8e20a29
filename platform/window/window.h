// A window on the desktop that shows the display page, and its input as
// our own small records. SDL stays behind this header.
#pragma once

#include <cstdint>
#include <string>

#include "platform/keys.h"

// Opens a resizable window of the given size. False, with the reason in
// *error, when there is no display to open it on. An invisible video driver
// ("offscreen", "dummy") counts as no display unless SDL_VIDEODRIVER chose it.
bool open_window(const char* title, int32_t width, int32_t height, std::string* error);
// Lets the window go at exit. SDL stays up and the window closes with the
// process (see the .cpp).
void leave_window();

// Copies a page of 0xAARRGGBB words, `pitch` bytes a row, into the window
// and shows it; the alpha byte is ignored, and a word equal to `clear`
// shows as `background` (the window has no alpha to show the key through).
// False, with the reason in *error, when the window has no surface to draw
// on or cannot show it.
bool present_pixels(const void* pixels, int32_t width, int32_t height, int32_t pitch, uint32_t clear,
                    uint32_t background, std::string* error);

void toggle_fullscreen();

// UTF-8 text.
void set_window_title(const std::string& title);
// Offers the text as the desktop's clipboard, while the window lasts.
bool set_clipboard_text(const std::string& text);

// Waits up to timeout_ms (negative: without limit) for an event, then takes
// every event already queued: one batch. Returns the events of the batch
// that matter to a viewer, at most `capacity`, and sets the platform mouse
// state for the panel call that follows the batch.
int32_t wait_window_events(int32_t timeout_ms, WindowEvent* events, int32_t capacity);
