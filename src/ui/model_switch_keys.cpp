// The keys of the model switch gesture: the digits of the main keyboard (not
// the keypad) held while a portrait-scale button is clicked.
#include <SDL_scancode.h>

#include "engine/photo_engine.h"
#include "inference/lumevo_predictor.h"
#include "ui/keys.h"

namespace tarsel {

bool PhotoEngine::SwitchModelByKey() {
  if (!ShortcutKeysAllowed()) return false;
  bool held[10];
  held[0] = IsKeyHeld(SDL_SCANCODE_0);
  for (int digit = 1; digit <= 9; ++digit) {
    held[digit] = IsKeyHeld(static_cast<SDL_Scancode>(SDL_SCANCODE_1 + digit - 1));
  }
  const int revision = ModelRevisionFromDigits(held);
  return revision >= 0 && SwitchModelRevision(revision);
}

}  // namespace tarsel
