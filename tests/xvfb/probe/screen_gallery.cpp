// A test helper run under a virtual X server by the window tests: the program's
// window without a photo, its start screen replaced by a gallery of the screen
// kit at its real size: every icon, the own widgets, the spinner, a dialog
// header, and a toast of every kind. A test dumps a frame of it to look at.
//
//   tarsel_screen_gallery
#include <SDL.h>
#include <imgui.h>

#include <string>

#include "app/application.h"
#include "engine/photo_creator.h"
#include "frame_dump.h"
#include "resources/resource_ids.h"
#include "ui/dialog_header.h"
#include "ui/own_widgets.h"
#include "ui/spinner.h"
#include "ui/texture_ids.h"

namespace {

using namespace tarsel;

// Stands in for the program's engine: the loaders report success without loading anything, the
// start screen draws the gallery, each built frame is counted for the frame dump, and the window
// is closed once the dump is done.
class GalleryEngine : public PhotoCreator {
 public:
  GalleryEngine() : PhotoCreator(true) {}
  bool LoadInferenceLibraries(void*, void*, int) override { return true; }
  bool LoadModels(int, bool) override { return true; }
  // Toasts are queued only on the first call, since toastsShown_ stays true afterwards. The
  // gallery starts at (24, 330) scaled by uiScale; at a scale of 1.5 that is (36, 495).
  void DrawStartScreen(int, int, const ImVec2&) override {
    if (!toastsShown_) ShowToasts();
    const float s = uiScale;
    ImGui::SetCursorPos(ImVec2(24 * s, 330 * s));
    DrawIcons(s);
    DrawWidgets(s);
  }
  void DrawMainWindow(int width, int height) override {
    PhotoCreator::DrawMainWindow(width, height);
    // Counted after the base class has built the whole main window, with no condition, so the
    // dumped frame number counts from the first frame.
    frameDump_.OnFrameBuilt();
  }
  void ProcessPendingActions() override {
    PhotoCreator::ProcessPendingActions();
    // quitSent_ is set only when SDL_PushEvent reports success (1), so a failed push is tried
    // again on the next call rather than lost.
    if (frameDump_.Done() && !quitSent_) {
      // Closes the window the way the desktop's close button does.
      SDL_Event quit{};
      quit.type = SDL_QUIT;
      quitSent_ = SDL_PushEvent(&quit) == 1;
    }
  }

 private:
  tarsel::test::FrameDump frameDump_ = tarsel::test::FrameDump::FromEnvironment();
  bool quitSent_ = false;
  // Every toast gets the same duration, so all five kinds stay on screen together for the dumped
  // frame.
  void ShowToasts() {
    toastsShown_ = true;
    ShowToast(3'600'000, kToastPlain, "Beginning", "");
    ShowToast(3'600'000, kToastSuccess, "Batch processing complete!", "");
    ShowToast(3'600'000, kToastWarning, "Please restart the program to implement changes", "Warning");
    ShowToast(3'600'000, kToastError, "photo.jpg could not be read", "Load Image Error");
    ShowToast(3'600'000, kToastInfo, "Build date: Dec 12 2025 16:00:00", "");
  }

  // Each icon is grouped with its resource id printed beneath it and kept on one row, 16*s apart.
  // Sizes follow the id: for example, the drop-zone icon at s = 2 is 120 pixels. NewLine ends the
  // row that the last SameLine left open.
  void DrawIcons(float s) {
    for (const int id : UiIconSet::kResourceIds) {
      using namespace resources;
      const float size = id == kDropZoneIcon || id == kStartIcon                        ? 60 * s
                         : id == kErrorIcon || id == kWarningIcon || id == kSuccessIcon ? 12 * s
                         : id == kOpenHandIcon || id == kClosedHandIcon                 ? 24 * s
                                                                                        : 20 * s;
      ImGui::BeginGroup();
      ImGui::Image(IconTexture(*this, id), ImVec2(size, size));
      ImGui::Text("%d", id);
      ImGui::EndGroup();
      ImGui::SameLine(0, 16 * s);
    }
    ImGui::NewLine();
    ImGui::Dummy(ImVec2(0, 24 * s));
  }

  // Every push here must be matched by a pop before this method returns, or the style leaks into
  // the rest of the window.
  void DrawWidgets(float s) {
    ImGui::SetCursorPosX(24 * s);
    ImGui::PushStyleColor(ImGuiCol_Button, kAccentBlue);
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, kAccentBlueLight);
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, kAccentBlueLight);
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 20 * s);
    RoundedButton("Browse images", ImVec2(320 * s, 36 * s));
    ImGui::PopStyleVar();
    ImGui::SameLine();
    // The "Save" button has only its left corners rounded and "##as" only its right corners, and
    // they sit ItemInnerSpacing apart. Together they read as one split button.
    IconButton(nullptr, "Save", ImVec2(0, 0), 0, ImVec2(90 * s - 2 * ImGui::GetStyle().FramePadding.x, 36 * s), -1,
               kTransparent, kWhite, ImVec2(0, 0), ImVec2(1, 1), ImDrawFlags_RoundCornersLeft);
    ImGui::SameLine(0, ImGui::GetStyle().ItemInnerSpacing.x);
    IconButton(IconTexture(*this, resources::kSaveAsIcon), "##as", ImVec2(20 * s, 20 * s), 0, ImVec2(54 * s, 36 * s), -1, kTransparent,
               kWhite, ImVec2(0, 0), ImVec2(1, 1), ImDrawFlags_RoundCornersRight);
    ImGui::PopStyleColor(3);
    ImGui::SameLine();
    RoundedButton("Cancel", ImVec2(90 * s, 36 * s));
    ImGui::SameLine();
    DrawHoldButton("Hold to view mask");
    ImGui::SameLine();
    DrawToggleSwitch("Make Mask", &switchOn_, 0, true);
    ImGui::SameLine();
    DrawToggleSwitch("##off", &switchOff_, 0, true);

    ImGui::SetCursorPosX(24 * s);
    ImGui::PushItemWidth(300 * s);
    ImGui::SetWindowFontScale(0.8f);
    ImGui::PushStyleVar(ImGuiStyleVar_GrabRounding, 12 * s);
    ImGui::PushStyleColor(ImGuiCol_Button, kAccentBlue);
    // Uses the second loaded font when there is one; otherwise nullptr, which ImGui takes as its
    // default font.
    ImGui::PushFont(fonts.size() > 1 ? fonts[1] : nullptr);
    const float zero = 0, hundred = 100;
    DrawStrengthSlider("##alpha", ImGuiDataType_Float, &strength_, &zero, &hundred, "Blend: %.0f", 0,
                       static_cast<float>(static_cast<int>(24 * s)));
    ImGui::PopFont();
    ImGui::PopStyleColor();
    ImGui::PopStyleVar();
    ImGui::SetWindowFontScale(1.0f);
    ImGui::PopItemWidth();
    ImGui::SameLine();
    // EndCombo is called only when ComboBox reports the combo open, as ImGui's combo API requires.
    if (ComboBox("##GPUcombo", "Portable Computing Language device", ImVec2(360 * s, 28 * s))) ImGui::EndCombo();
    ImGui::SameLine();
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 20 * s);
    ImGui::PushStyleColor(ImGuiCol_Button, kAccentBlue);
    PlusButton("##plus", ImVec2(36 * s, 132 * s), ImVec2(20 * s / 1.5f, 20 * s / 1.5f), 2 * s);
    ImGui::PopStyleColor();
    ImGui::SameLine();
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 6 * s);
    RoundedImage("##image_rounded0", IconTexture(*this, resources::kCloseUpIcon), ImVec2(132 * s, 132 * s), ImVec2(0, 0), ImVec2(1, 1),
                 kWhite, kAccentBlue);
    // This pops both the FrameRounding pushed before PlusButton and the FrameBorderSize pushed
    // before RoundedImage.
    ImGui::PopStyleVar(2);
    ImGui::SameLine();
    DrawSpinner("gallery", 20 * s, 5 * s, kAccentBlue, ImVec4(1, 1, 1, 0), 6.0f, 4.712389f);

    // A dialog's first row in a panel of the dialogs' width.
    const ImVec2 panel = ImGui::GetCursorPos();
    // The panel starts 12*s below where the widget row left the cursor and is 556*s wide, matching
    // the width given to DrawDialogHeader.
    ImGui::SetCursorPos(ImVec2(24 * s, panel.y + 12 * s));
    ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(16 / 255.0f, 16 / 255.0f, 16 / 255.0f, 1));
    ImGui::BeginChild("##dialog", ImVec2(556 * s, 80 * s));
    DrawDialogHeader(fonts.size() > 1 ? fonts[1] : nullptr, "Are you sure?", IconTexture(*this, resources::kCloseIcon),
                     static_cast<int>(556 * s), [] {}, 12 * s);
    ImGui::EndChild();
    ImGui::PopStyleColor();
    // The dashed rectangle spans x from 600*s to 900*s, in the same 80*s band as the dialog panel,
    // so both sit on one row.
    DrawDashedRect("##dashedrect", ImVec2(600 * s, panel.y + 12 * s), ImVec2(900 * s, panel.y + 92 * s), 6 * s, 2 * s,
                   ImGui::GetColorU32(kLightGrey));
  }

  bool toastsShown_ = false;
  // One switch starts on and one off, so both states appear; a strength of 62 shows as "Blend:
  // 62".
  bool switchOn_ = true;
  bool switchOff_ = false;
  float strength_ = 62;
};

}  // namespace

int main() {
  // Only the program name is passed, with no photo, so the window opens on the start screen that
  // the gallery replaces.
  return tarsel::RunApplicationWith(tarsel::OwnedEngine(new GalleryEngine), {"tarsel"}, tarsel::StandardConsole());
}
