// What the probes do as the user at the desktop: input pushed into SDL's
// event queue, as the desktop delivers it to the window.
#pragma once

#include <SDL.h>

#include <filesystem>
#include <vector>

namespace tarsel::test {

// A left click at (x, y) of `window`: the button's press and release. SDL
// keeps no state for a pushed press: ImGui sees the button down for one
// frame and released in the next.
void PushClick(SDL_Window* window, int x, int y);

// A drop of `paths` on `window`: one item per path between the drop's begin
// and end; SDL's receiver frees the names.
void PushDrop(SDL_Window* window, const std::vector<std::filesystem::path>& paths);

}  // namespace tarsel::test
