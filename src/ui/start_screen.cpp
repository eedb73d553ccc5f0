// The start screen, shown while no photo is open: with no batch, the drop
// zone with "Browse images" and the way to the video tutorials; with a batch
// listed and not running, the prompt to pick a photo or to start (or resume)
// the batch. Files dropped anywhere on the window are taken by the window;
// the drop zone only pictures that.
#include <imgui.h>

#include "engine/photo_engine.h"
#include "online/service_hosts.h"
#include "platform/desktop_links.h"
#include "resources/resource_ids.h"
#include "ui/button_colours.h"
#include "ui/item_notes.h"
#include "ui/own_widgets.h"
#include "ui/texture_ids.h"

namespace tarsel {
namespace {

// The icon at the cursor, or the room it takes when it is not loaded.
void DrawIcon(PhotoEngine& engine, int resourceId, float size) {
  if (const ImTextureID texture = IconTexture(engine, resourceId)) {
    ImGui::Image(texture, ImVec2(size, size), ImVec2(0, 0), ImVec2(1, 1), kWhite, kTransparent);
  } else {
    ImGui::Dummy(ImVec2(size, size));
  }
}

void CentredText(const char* text, float centreX, float y) {
  ImGui::SetCursorPos(ImVec2(centreX - ImGui::CalcTextSize(text).x / 2, y));
  ImGui::TextUnformatted(text);
}

void PushBlueButton() {
  ImGui::PushStyleColor(ImGuiCol_Button, kAccentBlue);
  ImGui::PushStyleColor(ImGuiCol_ButtonHovered, kAccentBlueLight);
  ImGui::PushStyleColor(ImGuiCol_ButtonActive, kAccentBlueLight);
}

void DrawDropZone(PhotoEngine& engine, int width, int height, const ImVec2& centre) {
  const float s = engine.uiScale;
  const ImGuiStyle& style = ImGui::GetStyle();
  DrawDashedRect("##dashedrect", ImVec2(20 * s, 20 * s),
                 ImVec2(static_cast<float>(width) - 20 * s,
                        static_cast<float>(height - engine.bottomBarHeight) - style.ItemSpacing.y),
                 6 * s, 2 * s, ImGui::GetColorU32(kLightGrey));

  ImGui::SetCursorPos(ImVec2(centre.x - 30 * s, centre.y - 100 * s));
  DrawIcon(engine, resources::kDropZoneIcon, 60 * s);
  CentredText("Drop Images or Folder", centre.x, centre.y - 30 * s);

  ImGui::SetCursorPos(ImVec2(centre.x - 160 * s, centre.y + 20 * s));
  PushBlueButton();
  ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 20 * s);
  // Only the request: the dialog starts after the frame.
  if (RoundedButton("Browse images", ImVec2(320 * s, 36 * s))) engine.pendingAction = PendingAction::kOpenDialog;
  ImGui::PopStyleVar();
  ImGui::PopStyleColor(3);

  CentredText("New to Lumevo plugins?", centre.x, centre.y + 80 * s);
  // The line is centred as one text, although the link is a button.
  ImGui::SetCursorPosX(centre.x - ImGui::CalcTextSize("Check out Lumevo video tutorials").x / 2);
  ImGui::TextUnformatted("Check out");
  ImGui::SameLine();
  ImGui::PushStyleColor(ImGuiCol_Button, Rgba(30, 30, 30, 255));
  ImGui::PushStyleColor(ImGuiCol_Text, kAccentBlue);
  ImGui::PushStyleVar(ImGuiStyleVar_ItemInnerSpacing, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  if (RoundedButton("Lumevo video tutorials")) platform::OpenUrl(TutorialsPageUrl());
  ImGui::PopStyleVar(4);
  ImGui::PopStyleColor(2);
}

void DrawBatchPrompt(PhotoEngine& engine, const ImVec2& centre) {
  const float s = engine.uiScale;
  const float middle =
      (ImGui::GetWindowHeight() - static_cast<float>(engine.batchStripHeight) - 60 * s - 18 * s - 24 * s) / 2;
  // In a low window the icon and the button close up on the prompt.
  const float gap = 108 * s <= middle ? 24 * s : ImGui::GetStyle().ItemSpacing.y;

  const ImVec2 prompt = ImGui::CalcTextSize("Choose a photo to adjust the settings or ");
  ImGui::SetCursorPos(ImVec2(centre.x - prompt.x / 2, middle - prompt.y / 2));
  const float top = ImGui::GetCursorPosY();
  ImGui::TextUnformatted("Choose a photo to adjust the settings or");
  NoteItem("##batch prompt");

  ImGui::SetCursorPos(ImVec2(centre.x - 30 * s, top - 60 * s - gap));
  DrawIcon(engine, resources::kStartIcon, 60 * s);
  NoteItem("##batch icon");

  ImGui::SetCursorPos(ImVec2(centre.x - 160 * s, top + ImGui::GetFontSize() + gap));
  ImGui::PushStyleColor(ImGuiCol_Text, kWhite);
  PushBlueButton();
  ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 20 * s);
  const char* label = engine.CurrentBatchState() == BatchState::kListed ? " Start Processing " : " Resume ";
  if (RoundedButton(label, ImVec2(320 * s, 36 * s))) engine.OnStartBatch();
  ImGui::PopStyleVar();
  ImGui::PopStyleColor(4);
}

}  // namespace

void PhotoEngine::DrawStartScreen(int clientWidth, int clientHeight, const ImVec2& centre) {
  switch (CurrentBatchState()) {
    case BatchState::kIdle:
      DrawDropZone(*this, clientWidth, clientHeight, centre);
      break;
    case BatchState::kListed:
    case BatchState::kInterrupted:
    case BatchState::kCancelled:
      DrawBatchPrompt(*this, centre);
      break;
    default:
      break;  // running or complete: the batch strip and its controls say it all
  }
}

}  // namespace tarsel
