/*
 * These cast SDL scancodes to the int key indices this ImGui takes. The shortcut versions answer
 * false whenever ImGui wants text input, so typing never triggers gestures.
 */
#include "ui/keys.h"

#include <imgui.h>

namespace tarsel {

bool IsKeyHeld(SDL_Scancode key) { return ImGui::IsKeyDown(static_cast<int>(key)); }

bool IsKeyPressedNow(SDL_Scancode key, bool repeat) { return ImGui::IsKeyPressed(static_cast<int>(key), repeat); }

bool ShortcutKeysAllowed() { return !ImGui::GetIO().WantTextInput; }

bool IsShortcutKeyHeld(SDL_Scancode key) { return ShortcutKeysAllowed() && IsKeyHeld(key); }

bool IsShortcutKeyPressed(SDL_Scancode key) { return ShortcutKeysAllowed() && IsKeyPressedNow(key, false); }

}  // namespace tarsel
