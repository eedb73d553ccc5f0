// The main window's frame until the editor's screens exist: the photo in the
// editor fitted into the window (its processed view, or the unprocessed one
// while no processed view exists), or an empty dark window without a photo.
#include <imgui.h>

#include "engine/photo_engine.h"
#include "ui/gpu_textures.h"
#include "ui/view_fit.h"

namespace tarsel {

void PhotoEngine::DrawMainWindow(int width, int height) {
  ShowPendingError();
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImVec2(static_cast<float>(width), static_cast<float>(height)));
  constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                      ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus;
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::Begin("##MainWindow", nullptr, kFlags);
  ImGui::PopStyleVar();
  CheckHiddenKeys();
  Texture* picture = processedTexture.Peek();
  if (picture == nullptr) picture = unprocessedTexture.Peek();
  if (picture != nullptr) {
    const FittedPicture fitted = FitPicture(picture->Width(), picture->Height(), width, height);
    if (ImTextureID id = TextureForDrawing(*this, picture)) {
      const ImVec2 topLeft(static_cast<float>(fitted.x), static_cast<float>(fitted.y));
      const ImVec2 bottomRight(topLeft.x + static_cast<float>(fitted.width), topLeft.y + static_cast<float>(fitted.height));
      ImGui::GetWindowDrawList()->AddImage(id, topLeft, bottomRight);
    }
  }
  ImGui::End();
  Redraw();
}

}  // namespace tarsel
