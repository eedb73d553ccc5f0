// What the main window does with the desktop's events (after ImGui has seen
// them): keeping its size, position and maximized state, noticing moves to
// another monitor, and closing.
#pragma once

#include <SDL.h>

namespace tarsel {

class PhotoEngine;
class MonitorTracker;

// Handles one event; true when it asks the window to close (the close
// itself waits for what WindowClose waits for).
bool HandleWindowEvent(PhotoEngine& engine, const SDL_Event& event, MonitorTracker& monitors);

}  // namespace tarsel
