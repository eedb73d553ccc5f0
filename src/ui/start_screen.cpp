// The start screen, shown while no photo is open: the drop zone, or the
// prompt to start a listed batch. Not built yet: it draws nothing.
#include <imgui.h>

#include "engine/photo_engine.h"

namespace tarsel {

void PhotoEngine::DrawStartScreen(int clientWidth, int clientHeight, const ImVec2& centre) {
  (void)clientWidth, (void)clientHeight, (void)centre;
}

}  // namespace tarsel
