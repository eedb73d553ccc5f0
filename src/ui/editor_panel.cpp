// The editor, shown while a photo is open. Until its image view, tool bar and
// bottom bar are built it shows the photo fitted into the window: the
// processed view, or the unprocessed one while no processed view exists.
#include <imgui.h>

#include "engine/photo_engine.h"
#include "ui/texture_ids.h"
#include "ui/view_fit.h"

namespace tarsel {

void PhotoEngine::DrawEditorPanel(int width, int height) {
  Texture* picture = processedTexture.Peek();
  if (picture == nullptr) picture = unprocessedTexture.Peek();
  if (picture == nullptr) return;
  const ImTextureID id = TextureId(*this, picture);
  if (id == nullptr) return;
  const FittedPicture fitted = FitPicture(picture->Width(), picture->Height(), width, height);
  const ImVec2 topLeft(static_cast<float>(fitted.x), static_cast<float>(fitted.y));
  const ImVec2 bottomRight(topLeft.x + static_cast<float>(fitted.width), topLeft.y + static_cast<float>(fitted.height));
  ImGui::GetWindowDrawList()->AddImage(id, topLeft, bottomRight);
}

void PhotoEngine::DrawBottomBar() {}

// The portrait-scale selector is not built yet: nothing to choose.
bool PhotoEngine::DrawPortraitScaleIfUsed(int unused) {
  (void)unused;
  return false;
}

}  // namespace tarsel
