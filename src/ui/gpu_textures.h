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

// Deletes the GPU texture of `texture`, if it has one.
void ReleaseGpuTexture(Texture& texture);

}  // namespace tarsel
