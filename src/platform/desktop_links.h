// What the program asks of the desktop around its window: opening a web page
// in the user's browser, and the window-system id of a window, which the
// file dialog needs to stay with the program's window.
#pragma once

#include <string>

struct SDL_Window;

namespace tarsel::platform {

// Opens `url` in the default browser, passed on as it is (no shell sees it).
// False, with one line on standard error, when the browser could not be
// asked.
bool OpenUrl(const std::string& url);

// The X11 id of `window`; 0 when there is none (no window, or not on X11).
unsigned long NativeWindowId(SDL_Window* window);

}  // namespace tarsel::platform
