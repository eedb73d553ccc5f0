// Toasts: queued from any thread, drawn by the window.
#include "engine/photo_engine.h"

namespace tarsel {

void PhotoEngine::ShowToast(int durationMs, int kind, const std::string& text, const std::string& title) {
  toasts.Add(durationMs, kind, text, title);
  RequestRedraw();
}

}  // namespace tarsel
