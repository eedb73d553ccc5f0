#include "engine/window_close.h"

#include "engine/photo_engine.h"

namespace tarsel {

bool WindowClose::Due() {
  if (!requested_) return false;
  // The file the user asked for is finished, not left half-made or unmade.
  if (engine_.saveSession.UnderWay()) return false;
  if (questionless_ || discardAnswered_) return true;
  const bool asked = engine_.discardQuestion.AskFirst([this] { discardAnswered_ = true; },
                                                      [this] { requested_ = false; });
  return !asked;
}

}  // namespace tarsel
