#include "ui/gpu_textures.h"

#include <cstdint>
#include <utility>

#include "engine/photo_engine.h"
#include "ui/gl_functions.h"

namespace tarsel {
namespace {

bool Upload(Texture& texture, const TextureReleaseList& releaseList) {
  if (texture.AdoptSharedGpuTexture()) return true;  // the same pixels are on the GPU already
  while (glGetError() != GL_NO_ERROR) {
  }
  GLuint name = 0;
  glGenTextures(1, &name);
  if (name == 0) return false;
  GLint previous = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  if (texture.EightBit()) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture.Width(), texture.Height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 texture.Bytes());
  } else {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, texture.Width(), texture.Height(), 0, GL_RGBA, GL_FLOAT,
                 texture.Pixels());
  }
  const bool uploaded = glGetError() == GL_NO_ERROR;
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
  GpuTextureName owned = uploaded ? releaseList.OwnGpuName(name) : GpuTextureName();
  if (!owned) {
    glDeleteTextures(1, &name);
    return false;
  }
  texture.SetGpuTexture(std::move(owned));
  return true;
}

}  // namespace

ImTextureID TextureForDrawing(PhotoEngine& engine, Texture* texture) {
  if (texture == nullptr || texture->uploadFailed) return nullptr;
  if (texture->GpuName() == 0) {
    if (!texture->HasPixels() || !Upload(*texture, engine.textureReleaseList)) {
      texture->uploadFailed = true;
      engine.ReportError("Load Texture Error", "Failed to create texture");
      return nullptr;
    }
    // The GPU holds the picture now; the CPU copy would only double the memory.
    texture->DropPixels();
  }
  return reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(texture->GpuName()));
}

Texture* SettleTextureForDrawing(PhotoEngine& engine, TextureSlot& slot) {
  return slot.SettleForDrawing(engine.textureReleaseList,
                               [&](Texture& texture) { return TextureForDrawing(engine, &texture) != nullptr; });
}

void UploadViewTextures(PhotoEngine& engine) {
  SettleTextureForDrawing(engine, engine.processedTexture);
  SettleTextureForDrawing(engine, engine.unprocessedTexture);
}

void DeleteGpuTexture(std::uint32_t name) {
  const GLuint glName = name;
  glDeleteTextures(1, &glName);
}

void PhotoEngine::ReleaseTextures() {
  for (TextureSlot* slot : {&processedTexture, &unprocessedTexture}) slot->Clear(textureReleaseList);
  for (TextureSlot& slot : iconTextures.slots) slot.Clear(textureReleaseList);
  textureReleaseList.ReleaseAll(DeleteGpuTexture);
}

}  // namespace tarsel
