#include "ui/window_frame.h"

#include "engine/photo_engine.h"

namespace tarsel {

void ReadFramePosition(SDL_Window* window, WindowSettings& settings) {
  if (window == nullptr || (SDL_GetWindowFlags(window) & SDL_WINDOW_MINIMIZED)) return;
  int x = 0, y = 0;
  SDL_GetWindowPosition(window, &x, &y);
  // Without a window manager there is no frame and the sizes stay 0.
  int top = 0, left = 0, bottom = 0, right = 0;
  if (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) != 0) top = left = 0;
  settings.x = x - left;
  settings.y = y - top;
}

}  // namespace tarsel
