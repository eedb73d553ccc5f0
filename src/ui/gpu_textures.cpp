#include "ui/gpu_textures.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "engine/photo_engine.h"
#include "ui/gl_functions.h"
#include "ui/screen_state.h"

namespace tarsel {
namespace {

// Not in the ImGui back end's table of OpenGL functions: taken from the
// library that SDL loaded. None when it cannot be had.
PFNGLTEXSUBIMAGE2DPROC TexSubImage2D() {
  return reinterpret_cast<PFNGLTEXSUBIMAGE2DPROC>(SDL_GL_GetProcAddress("glTexSubImage2D"));
}

// Binds a new texture `name` (the previous binding is returned) with the
// views' sampling and the unpacking of tightly packed rows.
GLint BindNewTexture(GLuint name) {
  GLint previous = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  return previous;
}

bool Upload(Texture& texture, const TextureReleaseList& releaseList, ScreenState& screens) {
  if (texture.AdoptSharedGpuTexture()) return true;  // the same pixels are on the GPU already
  while (glGetError() != GL_NO_ERROR) {
  }
  // The texture made while the photo loaded, when this is its view: only the
  // picture is copied in.
  auto& ahead = screens.viewTextureAhead;
  const PFNGLTEXSUBIMAGE2DPROC subImage = ahead.name != 0 ? TexSubImage2D() : nullptr;
  const bool intoAhead = subImage != nullptr && !texture.EightBit() && texture.Width() == ahead.width &&
                         texture.Height() == ahead.height;
  GLuint name = 0;
  if (intoAhead)
    name = std::exchange(ahead.name, 0u);
  else
    glGenTextures(1, &name);
  if (name == 0) return false;
  const GLint previous = BindNewTexture(name);
  if (intoAhead) {
    subImage(GL_TEXTURE_2D, 0, 0, 0, texture.Width(), texture.Height(), GL_RGBA, GL_FLOAT, texture.Pixels());
  } else if (texture.EightBit()) {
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
    if (!texture->HasPixels() || !Upload(*texture, engine.textureReleaseList, Screens(engine))) {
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

bool PhotoEngine::PrepareViewTexture() {
  if (!preparedWindow_) return true;
  auto& ahead = Screens(*this).viewTextureAhead;
  if (ahead.name != 0) return true;
  const std::optional<DisplaySize> size = displaySizeAhead.Get();
  if (!size) return false;  // the photo's header is not read yet
  const PFNGLTEXSUBIMAGE2DPROC subImage = TexSubImage2D();
  if (subImage == nullptr) return true;
  while (glGetError() != GL_NO_ERROR) {
  }
  GLuint name = 0;
  glGenTextures(1, &name);
  if (name == 0) return true;
  const GLint previous = BindNewTexture(name);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, size->width, size->height, 0, GL_RGBA, GL_FLOAT, nullptr);
  // The driver takes a texture's memory only as it is first written: zeros
  // now, band by band, make it take all of it while the photo decodes.
  constexpr int kBandRows = 64;
  const std::vector<float> zeros(static_cast<std::size_t>(size->width) * kBandRows * 4, 0.0f);
  for (int y = 0; y < size->height; y += kBandRows) {
    subImage(GL_TEXTURE_2D, 0, 0, y, size->width, std::min(kBandRows, size->height - y), GL_RGBA, GL_FLOAT,
             zeros.data());
  }
  const bool made = glGetError() == GL_NO_ERROR;
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
  if (!made) {
    glDeleteTextures(1, &name);
    return true;
  }
  ahead = {name, size->width, size->height};
  return true;
}

void PhotoEngine::ReleaseTextures() {
  for (TextureSlot* slot : {&processedTexture, &unprocessedTexture}) slot->Clear(textureReleaseList);
  for (TextureSlot& slot : iconTextures.slots) slot.Clear(textureReleaseList);
  textureReleaseList.ReleaseAll(DeleteGpuTexture);
  // A view texture made ahead that no upload took.
  if (auto& ahead = Screens(*this).viewTextureAhead; ahead.name != 0) DeleteGpuTexture(std::exchange(ahead.name, 0u));
}

}  // namespace tarsel
