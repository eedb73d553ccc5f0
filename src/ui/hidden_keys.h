// The hidden key sequence that shows the build's date: with Left Ctrl and
// Left Shift held, the letters B, U, I, L, T, D, A, Y typed in order.
#pragma once

#include <array>
#include <functional>
#include <string>

#include <SDL_scancode.h>

namespace tarsel {

constexpr std::array<SDL_Scancode, 8> kBuildDateSequence{SDL_SCANCODE_B, SDL_SCANCODE_U, SDL_SCANCODE_I,
                                                         SDL_SCANCODE_L, SDL_SCANCODE_T, SDL_SCANCODE_D,
                                                         SDL_SCANCODE_A, SDL_SCANCODE_Y};

// The next step (0..7) after a frame at step `step` in which `pressed` tells
// which keys were pressed: one step on when the step's key was pressed, else
// unchanged. `completed` is set when the last key was pressed (the step is
// then 0 again).
int AdvanceHiddenKeySequence(int step, const std::function<bool(SDL_Scancode)>& pressed, bool& completed);

// "Build date: " with the build's date ("Dec 2 2026", single blanks) and time.
std::string BuildDateText(const char* compilerDate, const char* compilerTime);

}  // namespace tarsel
