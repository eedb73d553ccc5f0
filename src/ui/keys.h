// The keyboard as this ImGui sees it: its key state is indexed by SDL
// scancode (it has no named keys of its own), so every key is asked for here
// by scancode.
#pragma once

#include <SDL_scancode.h>

namespace tarsel {

bool IsKeyHeld(SDL_Scancode key);
// Pressed this frame; with `repeat`, also the key repeats while it is held.
bool IsKeyPressedNow(SDL_Scancode key, bool repeat = true);

// Whether the program's key gestures (tools, hold keys, zoom keys, model
// digits) may act: not while a text field has the keyboard, where the same
// keys are typing.
bool ShortcutKeysAllowed();
// IsKeyHeld, and IsKeyPressedNow without repeat, of a key gesture.
bool IsShortcutKeyHeld(SDL_Scancode key);
bool IsShortcutKeyPressed(SDL_Scancode key);

}  // namespace tarsel
