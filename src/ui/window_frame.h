// The window's position as it is stored between runs: the outer top-left
// corner, frame included. That is the point where a window manager puts a
// new window asked for at (x, y), so storing the client area's corner
// instead would move the window by the frame's size on every start.
#pragma once

#include <SDL.h>

namespace tarsel {

struct WindowSettings;

// Reads the outer top-left corner of `window` into settings.x and .y; a
// minimized window keeps the position it had.
void ReadFramePosition(SDL_Window* window, WindowSettings& settings);

}  // namespace tarsel
