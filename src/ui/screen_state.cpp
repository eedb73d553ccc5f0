#include "ui/screen_state.h"

#include <memory>

#include "engine/photo_engine.h"

namespace tarsel {

namespace {

// The engine holds the screens' state without seeing its type: it is freed
// by the deleter of the folder that defines it.
void DeleteScreenState(ScreenState* state) { std::default_delete<ScreenState>()(state); }

}  // namespace

ScreenState& Screens(PhotoEngine& engine) {
  if (!engine.screenState) engine.screenState = {std::make_unique<ScreenState>().release(), DeleteScreenState};
  return *engine.screenState;
}

const ScreenState& Screens(const PhotoEngine& engine) {
  static const ScreenState kNothingKept;
  return engine.screenState ? *engine.screenState : kNothingKept;
}

}  // namespace tarsel
