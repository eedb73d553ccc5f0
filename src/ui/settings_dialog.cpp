// The "##Settings" dialog that the menu bar's button opens: the About form,
// the system information with the device chooser, and "Ok", which stores a
// changed device choice.
#include <imgui.h>

#include <algorithm>
#include <string>

#include "engine/photo_engine.h"
#include "platform/registry.h"
#include "platform/text_conversion.h"
#include "resources/resource_ids.h"
#include "ui/button_colours.h"
#include "ui/dialog_header.h"
#include "ui/modal_dialogs.h"
#include "ui/own_widgets.h"
#include "ui/screen_fonts.h"
#include "ui/screen_state.h"
#include "ui/settings_parts.h"
#include "ui/texture_ids.h"

namespace tarsel {
namespace {

const CorvaneLibrary* LibraryAt(const PhotoEngine& engine, std::size_t index) {
  return index < engine.libraries.size() ? engine.libraries[index].get() : nullptr;
}

std::size_t ModelBytes(const PhotoEngine& engine, std::size_t index) {
  return index < engine.modelBlobs.size() ? engine.modelBlobs[index].size() : 0;
}

// "Ok": a changed device is stored, and the user told that it takes a
// restart. A device change comes first; the GPU switch is looked at only
// when the device stayed.
void StoreDeviceChoice(PhotoEngine& engine) {
  const std::wstring& folder = engine.productDescriptor.registryFolder;
  const char* restart = "Please restart the program to implement changes";
  if (ReadRegistryIntW(folder, "gpuIndex", 0, true) != engine.gpuIndex) {
    WriteRegistryStringW(folder, "gpuIndex", std::to_string(engine.gpuIndex));
    engine.ShowToast(4000, kToastInfo, restart, "");
    return;
  }
  const int stored = ReadRegistryIntW(folder, "DISABLE_GPU", 0, true);
  const int disabled = engine.useGpu ? 0 : 1;
  if (disabled != stored) {
    WriteRegistryStringW(folder, "DISABLE_GPU", std::to_string(disabled));
    engine.ShowToast(4000, kToastInfo, restart, "");
  }
}

}  // namespace

std::string PhotoEngine::BuildSystemInfoText() {
  SystemInfo info;
  const char* product = productDescriptor.name.c_str();
  const CorvaneLibrary* main = LibraryAt(*this, 0);
  const CorvaneLibrary* second = LibraryAt(*this, 1);
  std::string device;
  std::int32_t deviceCount = 0;
  if (main != nullptr) {
    main->GetEngineInformation(product, &device, &deviceCount);
  } else if (second != nullptr) {
    second->GetEngineInformation(product, &device, &deviceCount);
  }
  if (!device.empty()) info.deviceText = ColonsToTabs(device);
  info.modelBytes = ModelBytes(*this, 0);
  if (main != nullptr) {
    const std::string model = main->GetModelInformation(product, 0);
    if (!model.empty()) info.modelText = model;
  }
  if (second != nullptr) info.secondModel.emplace(ModelBytes(*this, 1), second->GetModelInformation(product, 0));
  info.gpuIndexText = ReadRegistryStringW(productDescriptor.registryFolder, "gpuIndex", "", false, false);
  return FormatSystemInfo(info);
}

void PhotoEngine::DrawSettingsDialog() {
  const float s = uiScale;
  const float formWidth = 520 * s;
  DrawDialogHeader(TitleFont(fonts), "Settings", IconTexture(*this, resources::kCloseIcon),
                   static_cast<int>(36 * s + formWidth), [] { ImGui::CloseCurrentPopup(); }, 12 * s);
  DrawAboutForm(formWidth, productDescriptor.name, WideToUtf8(versionText), HeadingFont(fonts), SecondFont(fonts));
  ImGui::Dummy(ImVec2(0, ImGui::GetStyle().WindowPadding.y / s));
  // The information may run longer than the window is high: the table then
  // scrolls, so that "Ok" stays on the screen.
  const ImGuiStyle& style = ImGui::GetStyle();
  const float below = style.ItemSpacing.y + 36 * s + style.WindowPadding.y + 12 * s;
  const float room = ImGui::GetMainViewport()->Size.y - 12 * s - ImGui::GetCursorPosY() - below;
  DrawTextAsTable(Screens(*this).systemInfoText, formWidth, [&](int row) { DrawDeviceSettings(row, *this, formWidth); },
                  std::max(room, 3 * ImGui::GetFrameHeightWithSpacing()));

  ImGui::SetCursorPosX(24 * s + formWidth - 66 * s);
  PushButtonColours(kBlueButtons);
  if (RoundedButton("Ok", ImVec2(66 * s, 36 * s))) {
    StoreDeviceChoice(*this);
    ImGui::CloseCurrentPopup();
  }
  ImGui::PopStyleColor(3);
  ImGui::EndPopup();
}

}  // namespace tarsel
