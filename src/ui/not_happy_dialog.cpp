// The "Not happy?" dialog, which begins its own modal popup. Not built yet:
// it draws nothing.
#include "engine/photo_engine.h"

namespace tarsel {

void PhotoEngine::DrawNotHappyPopup() {}

}  // namespace tarsel
