// "Not happy?": the button in the last row and the dialog it opens, which
// points to the portrait scale first, then asks for consent and sends the
// photo. While the upload runs the dialog is disabled, reads "Sending..." and
// a spinner turns above it; it closes itself when the upload has ended, whose
// outcome arrives as a toast.
#include <imgui.h>

#include <string>

#include "engine/photo_engine.h"
#include "online/service_hosts.h"
#include "platform/desktop_links.h"
#include "resources/resource_ids.h"
#include "ui/button_colours.h"
#include "ui/dialog_header.h"
#include "ui/modal_dialogs.h"
#include "ui/own_widgets.h"
#include "ui/screen_fonts.h"
#include "ui/screen_state.h"
#include "ui/spinner.h"
#include "ui/texture_ids.h"

namespace tarsel {
namespace {

constexpr char kConsentLine1[] = "For better result, you can change the portrait scale at the bottom of the window.";
constexpr char kConsentLine2[] =
    "If you are still unhappy with the result, please send us the photo so we could improve our ";
constexpr char kConsentLine3[] = "neural net. By submitting the photo you are agreeing to our ";

// The consent text, its last line ending in the link to the licence.
void DrawConsent(PhotoEngine& engine) {
  ImGui::SetWindowFontScale(0.9f);
  ImGui::PushStyleColor(ImGuiCol_Text, kLightGrey);
  ImGui::TextUnformatted(kConsentLine1);
  ImGui::TextUnformatted(kConsentLine2);
  ImGui::TextUnformatted(kConsentLine3);
  ImGui::PopStyleColor();

  ImGui::SameLine(ImGui::CalcTextSize(kConsentLine3).x + 3 * ImGui::GetStyle().ItemSpacing.x);
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(0, 0));
  ImGui::PushStyleColor(ImGuiCol_Text, kAccentBlue);
  PushButtonColours({kTransparent, kTransparent, kTransparent});
  if (RoundedButton("end-user license agreement.")) platform::OpenUrl(LicensePageUrl());
  ImGui::PopStyleColor(4);
  ImGui::PopStyleVar();
  // A press on the link is not the start of a stroke on the photo.
  engine.ClearMouseHeldIfHovered();
  ImGui::SetWindowFontScale(1.0f);
}

}  // namespace

void PhotoEngine::DrawNotHappyButton() {
  ImGui::PushStyleColor(ImGuiCol_Button, Rgba(30, 30, 30, 255));
  ImGui::PushStyleColor(ImGuiCol_Text, kLightGrey);
  const std::string label = notHappyLabel + "##button";
  if (RoundedButton(label.c_str(), ImVec2(0, 36 * uiScale))) {
    ImGui::SetWindowFocus();
    // The main window centres the dialog when it begins it in the next frame;
    // a position set here would move whatever window this frame begins next.
    ImGui::OpenPopup(notHappyLabel.c_str());
  }
  ImGui::PopStyleColor(2);
  ImGui::SameLine();
}

void PhotoEngine::DrawNotHappyPopup() {
  const float s = uiScale;
  const float width = 600 * s;
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(24 * s, 24 * s));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 12 * s);
  ImGui::SetNextWindowSize(ImVec2(width, 0));
  if (!ImGui::BeginPopupModal(notHappyLabel.c_str(), nullptr, kModalDialogFlags)) {
    // Closed by something else (another dialog took its place): the end of
    // an upload seen then must not close the dialog when it is next opened.
    Screens(*this).notHappySawSubmission = false;
    ImGui::PopStyleVar(2);
    return;
  }

  // Read once: a change in the middle of the frame shows in the next one, so
  // the disabled block always ends in the frame that began it.
  const bool sending = submissionRunning.load();
  if (!sending && Screens(*this).notHappySawSubmission) {
    ImGui::CloseCurrentPopup();  // whatever the outcome: the toast tells it
    RequestRedraw();             // the frame that no longer shows the dialog
  }
  Screens(*this).notHappySawSubmission = sending;
  bool disabled = sending;
  if (disabled) ImGui::BeginDisabled();

  DrawDialogHeader(HeadingFont(fonts), "Not happy?", IconTexture(*this, resources::kCloseIcon), static_cast<int>(width),
                   [] { ImGui::CloseCurrentPopup(); }, 24 * s);
  DrawConsent(*this);

  ImGui::Dummy(ImVec2(0, 12));
  ImGui::SetCursorPosX(width / 2 - 60 * s);
  PushButtonColours(kBlueButtons);
  ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 18 * s);
  if (RoundedButton(sending ? "Sending..." : "Send photo", ImVec2(120 * s, 36 * s))) {
    // Nothing else of the dialog reacts in this frame.
    ImGui::BeginDisabled();
    disabled = true;
    if (StartPhotoSubmission()) {
      // Seen now, not in the next frame: an upload that fails at once (a host
      // that is never contacted) may end before that frame begins.
      Screens(*this).notHappySawSubmission = true;
    } else {
      ImGui::CloseCurrentPopup();  // nothing started; a toast says why
    }
  }
  ImGui::PopStyleVar();
  ImGui::PopStyleColor(3);
  if (disabled) ImGui::EndDisabled();

  ImGui::EndPopup();
  if (submissionRunning) ShowSpinnerWindow("nothappy");
  ImGui::PopStyleVar(2);
}

}  // namespace tarsel
