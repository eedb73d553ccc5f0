// Making textures from pixels, PNG bytes and embedded resources. Any thread
// may call these; the GUI side (upload to the GPU, release) is in src/ui.
#include "engine/photo_engine.h"
#include "engine/png_picture.h"
#include "platform/embedded_resources.h"

namespace tarsel {

void PhotoEngine::UploadTexture(const float* pixels, TextureSlot& slot, int width, int height) {
  // Without a window nothing would ever show or release the texture.
  if (!textureUploadsEnabled.load()) return;
  PutTexture(Texture::FromPixels(pixels, width, height), slot);
}

void PhotoEngine::UploadTexture8(const float* pixels, TextureSlot& slot, int width, int height) {
  if (!textureUploadsEnabled.load()) return;
  PutTexture(Texture::FromPixels8(pixels, width, height), slot);
}

void PhotoEngine::PutTexture(std::unique_ptr<Texture> texture, TextureSlot& slot) {
  if (!texture) {
    ReportError("Load Texture Error", "Failed to create texture");
    return;
  }
  slot.Replace(std::move(texture), textureReleaseList);
  RequestRedraw();
}

void PhotoEngine::CreateTextureFromPng(const std::uint8_t* bytes, std::size_t size, TextureSlot& slot) {
  if (bytes == nullptr) return;
  const std::optional<RgbaPicture> picture = DecodePngRgba({bytes, size});
  if (!picture || !textureUploadsEnabled.load()) return;
  // Icons are 8-bit pictures: they stay 8-bit on the GPU.
  PutTexture(Texture::FromBytes(picture->rgba.data(), picture->width, picture->height), slot);
}

void PhotoEngine::LoadTextureResource(int resourceId, TextureSlot& slot) {
  const auto bytes = platform::FindEmbeddedResource(resourceId);
  if (bytes.empty()) return;
  CreateTextureFromPng(bytes.data(), bytes.size(), slot);
}

}  // namespace tarsel
