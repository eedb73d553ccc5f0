// The batch strip above the bottom bar: one card per listed photo in a row
// that scrolls sideways, faded where more cards are hidden, with the "##plus"
// button that adds photos; and the batch's controls in the last row.
//
// The strip draws one snapshot of the list per frame: the batch-preview
// thread may take entries out of the list meanwhile, and an entry stays
// valid while the snapshot holds it.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/photo_engine.h"
#include "resources/resource_ids.h"
#include "ui/button_colours.h"
#include "ui/own_widgets.h"
#include "ui/screen_state.h"
#include "ui/texture_ids.h"

namespace tarsel {
namespace {

constexpr float kThumbnailHeight = 132;  // at UI scale 1
constexpr float kStripFontScale = 0.7f;

constexpr ImGuiWindowFlags kFadeFlags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                        ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                                        ImGuiWindowFlags_NoInputs;

// A card opens its photo only while the batch waits: listed, interrupted or
// cancelled.
bool CardsOpenPhotos(BatchState batchState) {
  return batchState == BatchState::kListed || batchState == BatchState::kInterrupted || batchState == BatchState::kCancelled;
}

// A gradient over the cards at one end of the strip, from the strip's grey
// (opaque at the end) to nothing.
void DrawFade(const char* id, const ImVec2& at, const ImVec2& size, float left, float right, float bottom,
              bool opaqueRight) {
  const ImU32 opaque = ImGui::GetColorU32(Rgba(30, 30, 30, 255));
  const ImU32 clear = ImGui::GetColorU32(Rgba(30, 30, 30, 0));
  ImGui::SetCursorPos(at);
  ImGui::SetNextWindowBgAlpha(0);
  ImGui::BeginChild(id, size, false, kFadeFlags);
  const ImU32 leftColour = opaqueRight ? clear : opaque;
  const ImU32 rightColour = opaqueRight ? opaque : clear;
  ImGui::GetWindowDrawList()->AddRectFilledMultiColor(ImVec2(left, at.y), ImVec2(right, bottom), leftColour,
                                                      rightColour, rightColour, leftColour);
  ImGui::EndChild();
}

// One card: the thumbnail (or a label while it loads or when it failed), the
// delete button, the "Saved" or "Not saved" badge and the file name.
void DrawBatchThumbnail(PhotoEngine& engine, const BatchEntries& entries, std::size_t index) {
  const float s = engine.uiScale;
  BatchImage& entry = *entries[index];
  Texture* thumbnail = entry.thumbnail.Peek();
  const int thumbWidth = entry.thumbWidth, thumbHeight = entry.thumbHeight;
  if (thumbnail == nullptr || thumbHeight <= 0) {
    ImGui::SetWindowFontScale(1.0f);
    ImGui::SameLine();
    ImGui::SetCursorPosY(kThumbnailHeight * s * 0.5f);
    ImGui::TextUnformatted(entry.loadFailed ? "   Failed to load   " : "     Loading...     ");
    ImGui::SetWindowFontScale(kStripFontScale);  // the cards after it keep the strip's size
    return;
  }

  const float cardWidth = static_cast<float>(thumbWidth) * kThumbnailHeight * s / static_cast<float>(thumbHeight);
  const ImVec2 cardSize(cardWidth, static_cast<float>(engine.batchStripHeight) - 24 * s);
  // A card scrolled out of sight only keeps its place in the row: a long
  // list costs no more than the cards on screen.
  if (!ImGui::IsRectVisible(cardSize)) {
    ImGui::Dummy(cardSize);
    return;
  }
  const std::string number = std::to_string(index);
  ImGui::BeginChild(("##child" + number).c_str(), cardSize, false,
                    ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
  const ImVec2 start = ImGui::GetCursorPos();
  const bool selected = entry.selected;

  ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 20 * s);
  ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 6 * s);
  RoundedImage(("##image_rounded" + number).c_str(), TextureId(engine, thumbnail),
               ImVec2(cardWidth, kThumbnailHeight * s), ImVec2(0, 0), ImVec2(1, 1),
               selected ? kWhite : Rgba(255, 255, 255, 89.25f), selected ? kAccentBlue : kTransparent);
  const bool open = ImGui::IsItemClicked(ImGuiMouseButton_Left) && CardsOpenPhotos(engine.CurrentBatchState());
  ImGui::PopStyleVar(2);

  ImGui::SetCursorPos(ImVec2(start.x + cardWidth - 28 * s - 12 * s, start.y + 12 * s));
  PushButtonColours(selected ? kBlueButtons : kDimButtons);
  ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 14 * s);
  ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0);
  IconButton(IconTexture(engine, resources::kDeleteIcon), "##delete", ImVec2(20 * s, 20 * s), 0, ImVec2(28 * s, 28 * s),
             0, kTransparent, kWhite);
  // The button lies on the thumbnail, so its click is the thumbnail's too:
  // a photo being deleted is not opened.
  const bool deleteClicked = ImGui::IsItemClicked(ImGuiMouseButton_Left);
  if (deleteClicked) {
    engine.batchQueue.pendingRemovalPath = entry.path;
    engine.batchQueue.removalRequested = true;
  }
  // The path of a photo that was closed stays behind (the save and the
  // removal read it): only a photo still open is not opened again.
  const bool alreadyOpen = engine.HasImage() && entry.path.native() == engine.currentPath.Get().native();
  if (open && !deleteClicked && engine.CurrentBatchState() != BatchState::kRunning && !alreadyOpen) {
    entry.selected = true;
    for (const auto& other : entries) {
      if (other.get() != &entry && other->selected && other->path.native() != entry.path.native()) {
        other->selected = false;
      }
    }
    engine.OpenImage(entry.path);
  }
  ImGui::PopStyleVar(2);
  ImGui::PopStyleColor(3);

  const int state = entry.state;
  if (state == kEntryNotSaved || state == kEntrySaved) {
    ImGui::SetWindowFontScale(1.0f / 0.65f);
    const char* label = state == kEntrySaved ? "Saved" : "Not saved";
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + cardWidth / 2 - ImGui::CalcTextSize(label).x / 2);
    ImGui::SetCursorPosY(kThumbnailHeight * s * 0.5f - ImGui::CalcTextSize("Saved").y / 2);
    if (state == kEntrySaved) {
      ImGui::TextUnformatted(label);
    } else {
      ImGui::TextWrapped("%s", label);  // wraps at the edge of a narrow card
    }
    ImGui::SetWindowFontScale(1.0f);
  }

  ImGui::SetWindowFontScale(1.2f);
  const float nameWidth = ImGui::CalcTextSize(entry.fileName.c_str()).x;
  ImGui::SetCursorPos(
      ImVec2(ImGui::GetCursorPosX() + cardWidth / 2 - nameWidth / 2, ImGui::GetWindowHeight() - 12 * s * 1.5f));
  ImGui::Text("%s", entry.fileName.c_str());
  ImGui::EndChild();
}

// The card of the photo open in the editor is the selected one, and only
// that card: a batch run, which takes the editor over, a Cancel and a
// photo that failed to open leave no card marked for a photo not shown.
void SelectCardOfOpenPhoto(const PhotoEngine& engine, const BatchEntries& entries) {
  const bool open =
      !engine.batchQueue.batchThreadActive.load(std::memory_order_acquire) && engine.imageHandler.image.HasPixels();
  const std::filesystem::path current = open ? engine.currentPath.Get() : std::filesystem::path();
  for (const auto& entry : entries) entry->selected = open && entry->path.native() == current.native();
}

}  // namespace

void PhotoEngine::DrawBatchStrip(int clientWidth, int clientHeight) {
  if (CurrentBatchState() == BatchState::kIdle) return;
  const BatchEntries entries = batchQueue.Snapshot();
  if (entries.empty()) {
    batchQueue.state = BatchState::kIdle;
    return;
  }
  const float s = uiScale;
  const float width = static_cast<float>(clientWidth);
  const float stripHeight = static_cast<float>(batchStripHeight);
  const float y0 = static_cast<float>(clientHeight) - stripHeight - static_cast<float>(bottomBarHeight) + 12 * s;

  SelectCardOfOpenPhoto(*this, entries);

  ImGui::SetCursorPos(ImVec2(6 * s, y0));
  // A new list starts at its first card, not where the last list was left.
  const std::uint64_t list = batchQueue.ListNumber();
  std::uint64_t& drawn = Screens(*this).batchListDrawn;
  if (list != drawn) {
    drawn = list;
    ImGui::SetNextWindowScroll(ImVec2(0, -1));
  }
  ImGui::PushStyleVar(ImGuiStyleVar_ScrollbarSize, 10 * s);
  ImGui::BeginChild("##showbatchimages",
                    ImVec2(width - 36 * s - 24 * s - ImGui::GetStyle().ItemSpacing.x, stripHeight - 12 * s), false,
                    ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                        ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_HorizontalScrollbar);
  ImGui::SetWindowFontScale(kStripFontScale);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    ImGui::SameLine();
    DrawBatchThumbnail(*this, entries, i);
  }
  // The wheel scrolls the row sideways; up goes towards the first card.
  if (ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows)) {
    const float view = ImGui::GetWindowContentRegionMax().x - ImGui::GetWindowContentRegionMin().x +
                       2 * ImGui::GetStyle().WindowPadding.x;
    const float step = std::floor(std::min(5 * ImGui::GetFontSize(), 0.67f * view));
    ImGui::SetScrollX(ImGui::GetScrollX() - step * ImGui::GetIO().MouseWheel);
  }
  const bool fadeRight = ImGui::GetScrollMaxX() > ImGui::GetScrollX();
  const bool fadeLeft = ImGui::GetScrollX() > 0;
  ImGui::EndChild();
  ImGui::PopStyleVar();

  const ImVec2 fadeSize(132 * s, stripHeight - 12 * s - 10 * s);
  const float fadeBottom = y0 + stripHeight - 22 * s;
  if (fadeRight) {
    DrawFade("##showfademax", ImVec2(width - 24 * s - 36 * s - 132 * s, y0), fadeSize, width - 192 * s,
             width - 60 * s, fadeBottom, true);
  }
  if (fadeLeft) DrawFade("##showfademin", ImVec2(0, y0), fadeSize, 0, 132 * s, fadeBottom, false);

  ImGui::SetCursorPos(ImVec2(width - 12 * s - 36 * s, y0));
  ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 20 * s);
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(0, 0));
  PushButtonColours(kBlueButtons);
  if (PlusButton("##plus", ImVec2(36 * s, 132 * s), ImVec2(20 * s / 1.5f, 20 * s / 1.5f), 2 * s)) {
    pendingAction = PendingAction::kOpenDialog;  // the file chooser, whose photos join the batch
  }
  ImGui::PopStyleColor(3);
  ImGui::PopStyleVar(2);
}

void PhotoEngine::DrawBatchControls() {
  const BatchState state = CurrentBatchState();
  // The mask is not painted while a batch is listed.
  if (maskTool != kMaskToolPan && state != BatchState::kIdle) maskTool = kMaskToolPan;
  const float s = uiScale;
  const float width = ImGui::GetWindowWidth();
  const float rowY = ImGui::GetWindowHeight() - 36 * s - 12 * s;
  const ImVec2 button(90 * s, 36 * s);
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  ImGui::SetCursorPosY(rowY);
  if (!HasImage() || state == BatchState::kRunning || state == BatchState::kComplete) {
    ImGui::SetCursorPosX(width - 90 * s - 18 * s);
    if (RoundedButton(" Clear List ", button)) batchQueue.clearRequested = true;
    return;
  }
  ImGui::SetCursorPosX(width - 3 * 90 * s - 2 * spacing - 12 * s - 18 * s);
  if (RoundedButton(" Clear List ", button)) batchQueue.clearRequested = true;
  ImGui::SameLine(width - 2 * 90 * s - spacing - 18 * s);
  ImGui::SetCursorPosY(rowY);
  if (RoundedButton("Cancel", button)) stopRequested = true;
  ImGui::SameLine();
  ImGui::SetCursorPosY(rowY);
  PushButtonColours(kBlueButtons);
  if (RoundedButton(state == BatchState::kListed ? " Start " : " Resume ##batching", button)) OnStartBatch();
  ImGui::PopStyleColor(3);
}

}  // namespace tarsel
