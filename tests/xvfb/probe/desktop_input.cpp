/*
 * Builds SDL events by hand and pushes them into SDL's queue, so the window handles them as if the
 * desktop had sent them.
 */
#include "desktop_input.h"

namespace tarsel::test {

void PushClick(SDL_Window* window, int x, int y) {
  SDL_Event press{};
  press.type = SDL_MOUSEBUTTONDOWN;
  press.button.windowID = SDL_GetWindowID(window);
  press.button.button = SDL_BUTTON_LEFT;
  press.button.state = SDL_PRESSED;
  press.button.clicks = 1;
  press.button.x = x;
  press.button.y = y;
  SDL_PushEvent(&press);
  // The same event is pushed again as the release; only its type and state change.
  press.type = SDL_MOUSEBUTTONUP;
  press.button.state = SDL_RELEASED;
  SDL_PushEvent(&press);
}

void PushDrop(SDL_Window* window, const std::vector<std::filesystem::path>& paths) {
  SDL_Event event{};
  event.drop.windowID = SDL_GetWindowID(window);
  event.type = SDL_DROPBEGIN;
  SDL_PushEvent(&event);
  for (const auto& path : paths) {
    event.type = SDL_DROPFILE;
    // Each dropped item gets its own copy of the name, which travels with the event.
    event.drop.file = SDL_strdup(path.c_str());
    SDL_PushEvent(&event);
  }
  event.type = SDL_DROPCOMPLETE;
  event.drop.file = nullptr;
  SDL_PushEvent(&event);
}

}  // namespace tarsel::test
