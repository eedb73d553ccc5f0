#include "ui/key_taps.h"

#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <algorithm>
#include <utility>

namespace tarsel {
namespace {

bool IsKeyEvent(const SDL_Event& event) { return event.type == SDL_KEYDOWN || event.type == SDL_KEYUP; }

bool IsModifierKey(SDL_Scancode key) { return key >= SDL_SCANCODE_LCTRL && key <= SDL_SCANCODE_RGUI; }

}  // namespace

bool KeyTaps::HoldsBack(const SDL_Event& event) {
  // The key fields mean something only in key events.
  if (!IsKeyEvent(event)) return false;
  if (!held_.empty()) {
    held_.push_back(event);
    return true;
  }
  const SDL_Scancode key = event.key.keysym.scancode;
  const bool down = event.type == SDL_KEYDOWN;
  const bool downNow = key >= 0 && key < IM_ARRAYSIZE(ImGui::GetIO().KeysDown) && ImGui::GetIO().KeysDown[key];
  if (down == downNow) return false;  // a repeat, or a release of a key never seen down: no change
  // A modifier let go in the batch of the key it went with (a desktop's
  // quick chord releases Ctrl first) would leave that key seen without it.
  const bool modifierAfterPress = IsModifierKey(key) && keyPressed_;
  if (modifierAfterPress || std::find(changed_.begin(), changed_.end(), key) != changed_.end()) {
    held_.push_back(event);
    return true;
  }
  changed_.push_back(key);
  if (down && !IsModifierKey(key)) keyPressed_ = true;
  return false;
}

void KeyTaps::FrameStarted() {
  changed_.clear();
  keyPressed_ = false;
  ready_.insert(ready_.end(), held_.begin(), held_.end());
  held_.clear();
}

std::vector<SDL_Event> KeyTaps::TakeReady() { return std::exchange(ready_, {}); }

void PassEventToImGui(const SDL_Event& event) {
  ImGui_ImplSDL2_ProcessEvent(&event);
  if (!IsKeyEvent(event)) return;
  const Uint16 modifiers = event.key.keysym.mod;
  ImGuiIO& io = ImGui::GetIO();
  io.KeyShift = (modifiers & KMOD_SHIFT) != 0;
  io.KeyCtrl = (modifiers & KMOD_CTRL) != 0;
  io.KeyAlt = (modifiers & KMOD_ALT) != 0;
  io.KeySuper = (modifiers & KMOD_GUI) != 0;
}

}  // namespace tarsel
