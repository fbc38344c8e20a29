#include "platform/window/window.h"

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <clocale>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/mouse.h"

namespace {

SDL_Window* g_window = nullptr;
PointerBatch g_pointer;

// SDL falls back to drivers that show nothing when no X server answers,
// and reports success. Only a user who asked for one by name gets it.
bool invisible_driver_not_chosen(const char* driver) {
  if (std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0) return false;
  const char* chosen = std::getenv("SDL_VIDEODRIVER");
  if (chosen == nullptr) return true;
  std::string_view list(chosen);
  while (!list.empty()) {
    const size_t comma = list.find(',');
    if (list.substr(0, comma) == driver) return false;
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return true;
}

bool wayland_socket_present() {
  const char* name = std::getenv("WAYLAND_DISPLAY");
  if (name == nullptr || *name == '\0') return false;
  if (name[0] == '/') return access(name, F_OK) == 0;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  return runtime != nullptr && access((std::string(runtime) + "/" + name).c_str(), F_OK) == 0;
}

Key key_of(SDL_Keycode code, int8_t* digit) {
  if (code >= SDLK_1 && code <= SDLK_9) {
    *digit = static_cast<int8_t>(code - SDLK_0);
    return Key::kDigit;
  }
  switch (code) {
    case SDLK_SPACE: return Key::kSpace;
    case SDLK_LEFT: return Key::kLeft;
    case SDLK_RIGHT: return Key::kRight;
    case SDLK_PAGEUP: return Key::kPageUp;
    case SDLK_PAGEDOWN: return Key::kPageDown;
    case SDLK_HOME: return Key::kHome;
    case SDLK_END: return Key::kEnd;
    case SDLK_PLUS:
    case SDLK_EQUALS:  // "+" without shift on most layouts
    case SDLK_KP_PLUS: return Key::kPlus;
    case SDLK_MINUS:
    case SDLK_KP_MINUS: return Key::kMinus;
    case SDLK_TAB: return Key::kTab;
    case SDLK_F1: return Key::kF1;
    case SDLK_F3: return Key::kF3;
    case SDLK_F5: return Key::kF5;
    case SDLK_F11: return Key::kF11;
    case SDLK_F12: return Key::kF12;
    case SDLK_ESCAPE: return Key::kEscape;
    case SDLK_w: return Key::kW;
    case SDLK_a: return Key::kA;
    case SDLK_s: return Key::kS;
    case SDLK_d: return Key::kD;
    case SDLK_q: return Key::kQ;
    case SDLK_e: return Key::kE;
    case SDLK_h:
    case SDLK_QUESTION: return Key::kHelp;
    case SDLK_c: return Key::kC;
    default: return Key::kOther;
  }
}

int32_t button_bit(uint8_t button) {
  switch (button) {
    case SDL_BUTTON_LEFT: return kLeftButton;
    case SDL_BUTTON_RIGHT: return kRightButton;
    case SDL_BUTTON_MIDDLE: return kMiddleButton;
    default: return 0;
  }
}

// Our record of one SDL event; kind kNone for those a viewer ignores.
WindowEvent translate(const SDL_Event& e) {
  WindowEvent out{};
  switch (e.type) {
    case SDL_QUIT:
      out.kind = WindowEventKind::kQuit;
      break;
    case SDL_KEYDOWN:
      out.kind = WindowEventKind::kKey;
      out.key = key_of(e.key.keysym.sym, &out.digit);
      out.shift = (e.key.keysym.mod & KMOD_SHIFT) != 0;
      // "?" is Shift and "/" on most layouts.
      if (e.key.keysym.sym == SDLK_SLASH && out.shift) out.key = Key::kHelp;
      break;
    case SDL_MOUSEMOTION:
      pointer_moved(&g_pointer, e.motion.x, e.motion.y);
      out.kind = WindowEventKind::kPointer;
      if ((e.motion.state & SDL_BUTTON_RMASK) != 0) {
        out.drag_x = e.motion.xrel;
        out.drag_y = e.motion.yrel;
      }
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      pointer_moved(&g_pointer, e.button.x, e.button.y);
      pointer_button(&g_pointer, button_bit(e.button.button), e.type == SDL_MOUSEBUTTONDOWN);
      out.kind = WindowEventKind::kPointer;
      break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          out.kind = WindowEventKind::kResized;
          out.width = e.window.data1;
          out.height = e.window.data2;
          break;
        case SDL_WINDOWEVENT_EXPOSED:
          out.kind = WindowEventKind::kExposed;
          break;
        case SDL_WINDOWEVENT_LEAVE:
          pointer_moved(&g_pointer, -1, -1);
          out.kind = WindowEventKind::kPointer;
          break;
        default:
          break;
      }
      break;
    default:
      break;
  }
  return out;
}

}  // namespace

bool open_window(const char* title, int32_t width, int32_t height, std::string* error) {
  // Without a Wayland socket to try, SDL's Wayland probe only prints its own
  // complaint; the X server is then the one display there can be.
  if (std::getenv("SDL_VIDEODRIVER") == nullptr && !wayland_socket_present()) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  // The page is presented through X11's own shared-memory images. SDL would
  // otherwise go through OpenGL, which here means Mesa's software rasteriser
  // drawing what is already drawn.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    const char* display = std::getenv("DISPLAY");
    *error = display == nullptr || *display == '\0' ? std::string("no display (DISPLAY is not set)")
                                                     : std::string("no display: cannot open X display ") + display +
                                                           " (" + SDL_GetError() + ")";
    return false;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || invisible_driver_not_chosen(driver)) {
    *error = "no display: no X server found (is DISPLAY set?)";
    SDL_Quit();
    return false;
  }
  g_window = SDL_CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                              SDL_WINDOW_RESIZABLE);
  if (g_window == nullptr) {
    *error = std::string("cannot open a window: ") + SDL_GetError();
    SDL_Quit();
    return false;
  }
  g_pointer = PointerBatch{};
  return true;
}

void leave_window() {
  // SDL's wake-up events for its event wait go to the window over a second
  // X connection. Taken down at exit, the window can be gone before the X
  // server reads the last of them; Xlib then reports that error while the
  // connection closes and ends the program with status 1 (about 1 exit in
  // 10). Leaving SDL up and the connections to close with the process never
  // reads that error.
  g_window = nullptr;
}

namespace {

// One row into the window's own layout, the clear colour replaced on the way.
// Both rows are whole 32-bit words (the page's rows are 16-byte aligned, a
// window surface's 4), and the plain word loop is what the compiler turns
// into vector compares and selects.
void copy_row(const uint8_t* in, uint8_t* out, int32_t words, uint32_t clear, uint32_t background) {
  const auto* from = reinterpret_cast<const uint32_t*>(in);
  auto* to = reinterpret_cast<uint32_t*>(out);
  for (int32_t i = 0; i < words; ++i) {
    const uint32_t v = from[i];
    to[i] = v == clear ? background : v;
  }
}

}  // namespace

bool present_pixels(const void* pixels, int32_t width, int32_t height, int32_t pitch, uint32_t clear,
                    uint32_t background, std::string* error) {
  if (g_window == nullptr || pixels == nullptr) {
    *error = "no window to draw in";
    return false;
  }
  SDL_Surface* screen = SDL_GetWindowSurface(g_window);
  if (screen == nullptr) {
    *error = std::string("cannot draw in the window: ") + SDL_GetError();
    return false;
  }
  if (screen->format->format == SDL_PIXELFORMAT_RGB888) {
    // The page's own layout, whose fourth byte the window ignores: rows
    // copied straight in, as the present floor does, the clear colour
    // replaced in the same pass. SDL's blit of the same bytes made the
    // present half as slow again (bench/polyview_present.sh).
    const int32_t rows = std::min(height, screen->h);
    const int32_t words = std::min(width, screen->w);
    const auto* in = static_cast<const uint8_t*>(pixels);
    auto* out = static_cast<uint8_t*>(screen->pixels);
    for (int32_t y = 0; y < rows; ++y)
      copy_row(in + static_cast<size_t>(y) * pitch, out + static_cast<size_t>(y) * screen->pitch, words, clear,
               background);
    if (SDL_UpdateWindowSurface(g_window) == 0) return true;
    *error = std::string("cannot show the window: ") + SDL_GetError();
    return false;
  }
  // The page's 0xAARRGGBB words, converted to the window's format: the copy
  // takes the colour bytes and leaves the alpha byte out.
  std::vector<uint8_t> shown(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  const auto* in = static_cast<const uint8_t*>(pixels);
  for (int32_t y = 0; y < height; ++y)
    copy_row(in + static_cast<size_t>(y) * pitch, shown.data() + static_cast<size_t>(y) * width * 4, width, clear,
             background);
  SDL_Surface* source =
      SDL_CreateRGBSurfaceWithFormatFrom(shown.data(), width, height, 32, width * 4, SDL_PIXELFORMAT_RGB888);
  const bool ok = source != nullptr && SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE) == 0 &&
                  SDL_BlitSurface(source, nullptr, screen, nullptr) == 0 && SDL_UpdateWindowSurface(g_window) == 0;
  if (!ok) *error = std::string("cannot draw in the window: ") + SDL_GetError();
  SDL_FreeSurface(source);
  return ok;
}

void set_window_title(const std::string& title) {
  if (g_window == nullptr) return;
  // Xlib converts the title by the C library's character type, and in the
  // "C" locale leaves the UTF-8 name (_NET_WM_NAME) at the old title for
  // anything past ASCII. The type is UTF-8's for this call only.
  const char* was = std::setlocale(LC_CTYPE, nullptr);
  const std::string restore = was != nullptr ? was : "C";
  std::setlocale(LC_CTYPE, "C.UTF-8");
  SDL_SetWindowTitle(g_window, title.c_str());
  std::setlocale(LC_CTYPE, restore.c_str());
}

bool set_clipboard_text(const std::string& text) { return g_window != nullptr && SDL_SetClipboardText(text.c_str()) == 0; }

namespace {

// The window's place before fullscreen; w 0 while not fullscreen.
SDL_Rect g_windowed{};

}  // namespace

// SDL's fullscreen asks the window manager, and without one SDL still
// reports the screen's size while the window keeps its own. A borderless
// window moved and sized over the display is fullscreen either way, and
// the size events then tell the size the window has.
void toggle_fullscreen() {
  if (g_window == nullptr) return;
  if (g_windowed.w != 0) {
    SDL_SetWindowBordered(g_window, SDL_TRUE);
    SDL_SetWindowSize(g_window, g_windowed.w, g_windowed.h);
    SDL_SetWindowPosition(g_window, g_windowed.x, g_windowed.y);
    g_windowed = SDL_Rect{};
    return;
  }
  SDL_Rect screen{};
  const int display = SDL_GetWindowDisplayIndex(g_window);
  if (display < 0 || SDL_GetDisplayBounds(display, &screen) != 0) return;
  SDL_GetWindowPosition(g_window, &g_windowed.x, &g_windowed.y);
  SDL_GetWindowSize(g_window, &g_windowed.w, &g_windowed.h);
  SDL_SetWindowBordered(g_window, SDL_FALSE);
  SDL_SetWindowPosition(g_window, screen.x, screen.y);
  SDL_SetWindowSize(g_window, screen.w, screen.h);
  SDL_RaiseWindow(g_window);
}

int32_t wait_window_events(int32_t timeout_ms, WindowEvent* events, int32_t capacity) {
  int32_t count = 0;
  SDL_Event e;
  bool have = timeout_ms < 0 ? SDL_WaitEvent(&e) == 1 : SDL_WaitEventTimeout(&e, timeout_ms) == 1;
  while (have) {
    const WindowEvent out = translate(e);
    if (out.kind == WindowEventKind::kPointer && count > 0 && events[count - 1].kind == WindowEventKind::kPointer) {
      // One record for a run of pointer events: the panel reads the batch's
      // state once, and a drag turns by the sum of its movements.
      events[count - 1].drag_x += out.drag_x;
      events[count - 1].drag_y += out.drag_y;
    } else if (out.kind != WindowEventKind::kNone && count < capacity) {
      events[count++] = out;
    }
    have = SDL_PollEvent(&e) == 1;
  }
  set_mouse_state(end_pointer_batch(&g_pointer));
  return count;
}
