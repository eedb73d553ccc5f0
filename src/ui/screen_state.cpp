#include "ui/screen_state.h"

#include "engine/photo_engine.h"

namespace tarsel {

ScreenState& Screens(PhotoEngine& engine) {
  if (!engine.screenState) engine.screenState = {new ScreenState(), [](ScreenState* state) { delete state; }};
  return *engine.screenState;
}

const ScreenState& Screens(const PhotoEngine& engine) {
  static const ScreenState kNothingKept;
  return engine.screenState ? *engine.screenState : kNothingKept;
}

}  // namespace tarsel
