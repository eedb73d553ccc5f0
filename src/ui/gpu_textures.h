// The GPU side of textures, on the GUI thread with the window's OpenGL
// context current.
#pragma once

#include <imgui.h>

#include "engine/texture_slot.h"

namespace tarsel {

class PhotoEngine;

// The ImGui texture id of `texture`, uploading it first when it has not been
// drawn before (its CPU copy is then dropped). nullptr for no texture or one
// that cannot be uploaded; a failed upload is reported once as "Failed to
// create texture" and not tried again.
ImTextureID TextureForDrawing(PhotoEngine& engine, Texture* texture);

// Uploads the photo's two views if they are new, so that their CPU copies
// (up to 3000 × 3000 × 16 bytes each) go at once, not when first drawn.
void UploadViewTextures(PhotoEngine& engine);

// Deletes the GPU texture of `texture`, if it has one.
void ReleaseGpuTexture(Texture& texture);

}  // namespace tarsel
