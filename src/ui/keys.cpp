#include "ui/keys.h"

#include <imgui.h>

namespace tarsel {

bool IsKeyHeld(SDL_Scancode key) { return ImGui::IsKeyDown(static_cast<int>(key)); }

bool IsKeyPressedNow(SDL_Scancode key, bool repeat) { return ImGui::IsKeyPressed(static_cast<int>(key), repeat); }

}  // namespace tarsel
