#include "ui/toasts.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "engine/photo_engine.h"
#include "resources/resource_ids.h"
#include "ui/button_colours.h"
#include "ui/screen_state.h"
#include "ui/texture_ids.h"
#include "ui/ui_scale.h"

namespace tarsel {
namespace {

constexpr int kFadeMs = 150;
constexpr float kFullAlpha = 0.8f;

struct KindLook {
  ImVec4 colour;
  int icon;  // resource, 0 for none
};

KindLook LookOf(int kind) {
  switch (kind) {
    case kToastSuccess: return {Rgba(26, 168, 0, 255), resources::kSuccessIcon};
    case kToastWarning: return {Rgba(255, 136, 51, 255), resources::kWarningIcon};
    case kToastError: return {Rgba(183, 0, 55, 255), resources::kErrorIcon};
    case kToastInfo: return {Rgba(0, 122, 255, 255), resources::kWarningIcon};
    default: return {Rgba(196, 204, 212, 255), 0};
  }
}

// The toast's icon at the start of a line, the text that follows centred on it.
void DrawIcon(ImTextureID icon, float s) {
  const float top = ImGui::GetCursorPosY();
  ImGui::Image(icon, ImVec2(12 * s, 12 * s));
  ImGui::SameLine();
  ImGui::SetCursorPosY(top + 6 * s - ImGui::GetTextLineHeight() / 2);
}

// The toast's contents: its title and text, the icon before the first of
// them, and the count of a repeated message on the first line.
void DrawToast(const Toast& toast, ImTextureID icon, float s) {
  const std::string count = ToastCountSuffix(toast.count);
  if (!toast.title.empty()) {
    if (icon != nullptr) DrawIcon(icon, s);
    const std::string title = toast.title + count;
    ImGui::TextUnformatted(title.c_str(), title.c_str() + title.size());
  }
  if (!toast.text.empty()) {
    if (!toast.title.empty()) {
      const float padding = ImGui::GetStyle().FramePadding.y;
      ImGui::SetCursorPosY(ImGui::GetCursorPosY() + padding);
      ImGui::Separator();
      ImGui::SetCursorPosY(ImGui::GetCursorPosY() + padding);
    } else if (icon != nullptr) {
      DrawIcon(icon, s);
    }
    const std::string text = toast.title.empty() ? toast.text + count : toast.text;
    ImGui::TextUnformatted(text.c_str(), text.c_str() + text.size());
  }
}

// A press of the left button anywhere on the current toast's window: on its
// icon and padding as on its words.
bool ToastWindowClicked() {
  return ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows) && ImGui::IsMouseClicked(ImGuiMouseButton_Left);
}

// The height the toast's window had in the last frame; 0 when it has none
// yet for this toast (a new window, or one just handed over from another
// toast).
float MeasuredHeight(const std::string& name, bool reused) {
  const ImGuiWindow* window = ImGui::FindWindowByName(name.c_str());
  return window == nullptr || reused ? 0.0f : window->SizeFull.y;
}

// A window that showed another toast is measured afresh for this one, hidden
// for a frame as a new window is: it would show the last toast's size first.
void MeasureAfresh(const char* name) {
  ImGuiWindow* window = ImGui::FindWindowByName(name);
  if (window == nullptr) return;
  window->HiddenFramesCannotSkipItems = 2;  // Begin counts one off before it looks
  window->Size = window->SizeFull = ImVec2(0, 0);
  window->ContentSize = window->ContentSizeIdeal = ImVec2(0, 0);
}

}  // namespace

std::int64_t ToastElapsedMs(const Toast& toast, std::int64_t nowNs) { return (nowNs - toast.createdAtNs) / 1'000'000; }

float ToastAlpha(std::int64_t elapsedMs, int durationMs) {
  if (elapsedMs <= kFadeMs) return kFullAlpha * static_cast<float>(std::max<std::int64_t>(elapsedMs, 0)) / kFadeMs;
  if (elapsedMs > static_cast<std::int64_t>(durationMs) + kFadeMs) {
    const float out = static_cast<float>(elapsedMs - kFadeMs - durationMs) / kFadeMs;
    return std::max(kFullAlpha * (1.0f - out), 0.0f);
  }
  return kFullAlpha;
}

bool ToastExpired(std::int64_t elapsedMs, int durationMs) {
  return elapsedMs > static_cast<std::int64_t>(durationMs) + 2 * kFadeMs;
}

std::string ToastWindowName(int slot) { return "##TOAST" + std::to_string(slot); }

std::string ToastCountSuffix(int count) {
  return count > 1 ? " (\u00d7" + std::to_string(count) + ")" : std::string();
}

std::size_t FirstToastShown(const std::vector<float>& heights, float room, float gap, float noteHeight) {
  std::size_t first = heights.size();
  float used = 0;
  while (first > 0) {
    const std::size_t candidate = first - 1;
    const float needed = heights[candidate] + (first < heights.size() ? gap : 0.0f);
    // Toasts left out above this one take the line that says so.
    const float note = candidate > 0 ? noteHeight + gap : 0.0f;
    if (first < heights.size() && used + needed + note > room) break;
    used += needed;
    first = candidate;
  }
  return first;
}

float ToastStackBottom(const PhotoEngine& engine, float windowHeight) {
  const float strip = engine.CurrentBatchState() != BatchState::kIdle ? static_cast<float>(engine.batchStripHeight) : 0;
  return windowHeight - 2.0f * static_cast<float>(engine.bottomBarHeight) - strip;
}

void DrawToasts(PhotoEngine& engine, int width) {
  constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse |
                                      ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoFocusOnAppearing |
                                      ImGuiWindowFlags_NoNavInputs | ImGuiWindowFlags_NoNavFocus;
  const float s = engine.uiScale;
  const float middle = static_cast<float>(width) / 2;
  const float gap = 6 * s;
  const float top = 24 * s;
  const float room = std::max(ToastStackBottom(engine, ImGui::GetWindowHeight()) - gap - top, 0.0f);
  const std::int64_t now = engine.toasts.Now();
  // A snapshot: other threads may add toasts while these are drawn.
  std::vector<Toast> shown = engine.toasts.Snapshot();
  std::erase_if(shown, [&](const Toast& toast) {
    if (!ToastExpired(ToastElapsedMs(toast, now), toast.durationMs)) return false;
    engine.toasts.Remove(toast.id);
    return true;
  });
  // Every listed toast keeps its window, also while it waits above the
  // stack, so that it comes back at the size it was measured at.
  const std::vector<ToastWindowSlots::Slot> slots = Screens(engine).toastWindows.Assign(shown);
  std::vector<float> heights;
  for (std::size_t i = 0; i < shown.size(); ++i)
    heights.push_back(MeasuredHeight(ToastWindowName(slots[i].index), slots[i].reused));
  const float noteHeight = ImGui::GetTextLineHeight() + 2 * ImGui::GetStyle().WindowPadding.y;
  const std::size_t first = FirstToastShown(heights, room, gap, noteHeight);

  float offset = 0;
  if (first > 0) {
    // The older toasts wait, untouched, until the ones below are gone.
    ImGui::SetNextWindowBgAlpha(kFullAlpha);
    ImGui::SetNextWindowPos(ImVec2(middle, top), ImGuiCond_Always, ImVec2(0.5f, 0.0f));
    ImGui::Begin(kEarlierToastsWindow, nullptr, kFlags | ImGuiWindowFlags_NoInputs);
    ImGui::Text("+ %d earlier message%s", static_cast<int>(first), first == 1 ? "" : "s");
    offset += ImGui::GetWindowHeight() + gap;
    ImGui::End();
  }
  // A toast taller than the room left is cut to it; the wheel scrolls it.
  const float tallest = std::max(room - offset, ImGui::GetTextLineHeight());
  for (std::size_t i = first; i < shown.size(); ++i) {
    const Toast& toast = shown[i];
    const float alpha = ToastAlpha(ToastElapsedMs(toast, now), toast.durationMs);
    const KindLook look = LookOf(toast.kind);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(look.colour.x, look.colour.y, look.colour.z, alpha));
    ImGui::SetNextWindowBgAlpha(alpha);
    ImGui::SetNextWindowPos(ImVec2(middle, top + offset), ImGuiCond_Always, ImVec2(0.5f, 0.0f));
    ImGui::SetNextWindowSizeConstraints(ImVec2(0, 0), ImVec2(FLT_MAX, tallest));
    const std::string name = ToastWindowName(slots[i].index);
    if (slots[i].reused) MeasureAfresh(name.c_str());
    ImGui::Begin(name.c_str(), nullptr, kFlags);
    ImGui::PushTextWrapPos(middle);
    DrawToast(toast, look.icon != 0 ? IconTexture(engine, look.icon) : nullptr, s);
    const bool clicked = ToastWindowClicked();
    offset += ImGui::GetWindowHeight() + gap;
    ImGui::PopTextWrapPos();
    ImGui::End();
    ImGui::PopStyleColor();
    if (clicked) engine.toasts.Remove(toast.id);
  }
}

void ShowTooltip(const char* format, ...) {
  // Nothing under a modal dialog answers the mouse. And in the frame a dialog
  // is first drawn, its window is not yet shown: ImGui cannot place a tooltip
  // appearing then behind it, and asserts.
  ImGuiWindow* modal = ImGui::GetTopMostPopupModal();
  if (modal != nullptr && !ImGui::IsWindowWithinBeginStackOf(ImGui::GetCurrentWindow(), modal)) return;
  const float s = CurrentUiScale();
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(5 * s, 5 * s));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 4 * s);
  // Tooltips take the popup border size.
  ImGui::PushStyleVar(ImGuiStyleVar_PopupBorderSize, 1.0f);
  ImGui::BeginTooltip();
  va_list args;
  va_start(args, format);
  ImGui::TextV(format, args);
  va_end(args);
  ImGui::EndTooltip();
  ImGui::PopStyleVar(3);
}

}  // namespace tarsel
