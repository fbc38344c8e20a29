// The present floor: the least a program does to show a page of 0xAARRGGBB
// words it holds through SDL's window surface, as polyview shows its page:
// the rows copied into the window's surface, then the surface updated. Only
// SDL, so that the floor program links nothing of the engine.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <cstring>

struct FloorWindow {
  SDL_Window* window;
  SDL_Surface* screen;
};

// A window as polyview opens one (framebuffer without OpenGL), on the video
// subsystem already started; nullptr fields when it cannot be had.
inline FloorWindow open_floor_window(int32_t width, int32_t height) {
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  FloorWindow f{};
  f.window = SDL_CreateWindow("present floor", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                              SDL_WINDOW_RESIZABLE);
  if (f.window != nullptr) f.screen = SDL_GetWindowSurface(f.window);
  return f;
}

inline bool floor_present(const FloorWindow& f, const void* page, int32_t width, int32_t height, int32_t pitch) {
  const auto* in = static_cast<const uint8_t*>(page);
  auto* out = static_cast<uint8_t*>(f.screen->pixels);
  const size_t row = static_cast<size_t>(width) * 4;
  for (int32_t y = 0; y < height; ++y)
    std::memcpy(out + static_cast<size_t>(y) * f.screen->pitch, in + static_cast<size_t>(y) * pitch, row);
  return SDL_UpdateWindowSurface(f.window) == 0;
}
