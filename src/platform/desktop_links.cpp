#include "platform/desktop_links.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdio>

namespace tarsel::platform {

bool OpenUrl(const std::string& url) {
  // SDL hands the text to xdg-open as one argument of its own.
  if (SDL_OpenURL(url.c_str()) == 0) return true;
  std::fprintf(stderr, "The web page %s could not be opened: %s\n", url.c_str(), SDL_GetError());
  return false;
}

unsigned long NativeWindowId(SDL_Window* window) {
  if (window == nullptr) return 0;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
  return static_cast<unsigned long>(info.info.x11.window);
}

}  // namespace tarsel::platform
