/*
 * Sorts SDL events for the main window. A quit, or a close of this window, returns true. Moves and
 * display changes are reported to the monitor tracker, and size, maximize, restore and show events
 * go to the engine's resize handling.
 */
#include "ui/window_events.h"

#include "engine/photo_engine.h"
#include "ui/monitor_tracker.h"
#include "ui/window_frame.h"

namespace tarsel {
namespace {

bool HandleOwnWindowEvent(PhotoEngine& engine, const SDL_WindowEvent& event, MonitorTracker& monitors) {
  switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE:
      return true;
    case SDL_WINDOWEVENT_MOVED:
      // The stored position is read before the tracker hears of the move.
      ReadFramePosition(engine.window, engine.windowSettings);
      monitors.NoteWindowMoved();
      break;
    case SDL_WINDOWEVENT_DISPLAY_CHANGED:
      monitors.NoteWindowMoved();
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SHOWN:
      engine.OnWindowResized();
      break;
    default:
      break;
  }
  return false;
}

}  // namespace

bool HandleWindowEvent(PhotoEngine& engine, const SDL_Event& event, MonitorTracker& monitors) {
  switch (event.type) {
    case SDL_QUIT:
      return true;
    case SDL_WINDOWEVENT:
      // Window events that belong to other windows, or that arrive before the window exists, are
      // ignored.
      if (engine.window != nullptr && event.window.windowID == SDL_GetWindowID(engine.window)) {
        return HandleOwnWindowEvent(engine, event.window, monitors);
      }
      break;
    case SDL_DISPLAYEVENT:
      monitors.NoteWindowMoved();
      break;
    default:
      break;
  }
  return false;
}

}  // namespace tarsel
