/*
 * Steps through the build-date key sequence, one key per frame while Left Ctrl and Left Shift are
 * held, and shows the build's date and time as a toast when it ends.
 */
#include "ui/hidden_keys.h"

#include <sstream>

#include "engine/photo_engine.h"
#include "ui/keys.h"
#include "ui/screen_state.h"

namespace tarsel {
namespace {

constexpr int kBuildDateToastMs = 3600000;

}  // namespace

int AdvanceHiddenKeySequence(int step, const std::function<bool(SDL_Scancode)>& pressed, bool& completed) {
  completed = false;
  if (step < 0 || step >= static_cast<int>(kBuildDateSequence.size())) step = 0;
  // A frame without the expected key leaves the step where it is; other keys do not reset it.
  if (!pressed(kBuildDateSequence[static_cast<std::size_t>(step)])) return step;
  if (++step < static_cast<int>(kBuildDateSequence.size())) return step;
  completed = true;
  return 0;
}

std::string BuildDateText(const char* compilerDate, const char* compilerTime) {
  // The compiler pads a one-digit day with a blank ("Dec  2 2026").
  std::istringstream date(compilerDate);
  std::string month, day, year;
  // Extraction by >> skips any run of blanks, so the padded day comes out as a single token.
  date >> month >> day >> year;
  return "Build date: " + month + " " + day + " " + year + " " + compilerTime;
}

void PhotoEngine::CheckHiddenKeys() {
  if (!IsKeyHeld(SDL_SCANCODE_LCTRL) || !IsKeyHeld(SDL_SCANCODE_LSHIFT)) return;
  bool completed = false;
  int& state = Screens(*this).hiddenKeyState;
  state = AdvanceHiddenKeySequence(state, [](SDL_Scancode key) { return IsKeyPressedNow(key, true); }, completed);
  if (completed) ShowToast(kBuildDateToastMs, kToastInfo, BuildDateText(__DATE__, __TIME__), "");
}

}  // namespace tarsel
