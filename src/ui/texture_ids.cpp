/*
 * Maps textures to the ids ImGui draws with. A replaceable function pointer is used when one is
 * set, otherwise the engine's drawing path; icons are looked up in the engine's icon slots.
 */
#include "ui/texture_ids.h"

#include "engine/photo_engine.h"
#include "ui/gpu_textures.h"

namespace tarsel {
namespace {

TextureIdSource textureIdSource = nullptr;

}  // namespace

void SetTextureIdSource(TextureIdSource source) { textureIdSource = source; }

ImTextureID TextureId(PhotoEngine& engine, Texture* texture) {
  if (texture == nullptr) return nullptr;
  return textureIdSource != nullptr ? textureIdSource(texture) : TextureForDrawing(engine, texture);
}

ImTextureID IconTexture(PhotoEngine& engine, int resourceId) {
  TextureSlot* slot = engine.iconTextures.SlotFor(resourceId);
  // A null texture from Peek also comes back as nullptr, through TextureId.
  return slot != nullptr ? TextureId(engine, slot->Peek()) : nullptr;
}

}  // namespace tarsel
