// The GPU side of textures, on the GUI thread with the window's OpenGL
// context current.
#pragma once

#include <imgui.h>

#include <cstdint>

#include "pixels/texture_slot.h"

namespace tarsel {

class PhotoEngine;

// The ImGui texture id of `texture`, uploading it first when it has not been
// drawn before (its CPU copy is then dropped). nullptr for no texture or one
// that cannot be uploaded; a failed upload is reported once as "Failed to
// create texture" and not tried again.
ImTextureID TextureForDrawing(PhotoEngine& engine, Texture* texture);

// Uploads the newest texture of `slot` if it is new. One that cannot be
// uploaded leaves the slot: the picture shown before comes back, so the
// screen keeps it, and a slot that had none becomes empty, so that the caller
// can fall back to another picture. Returns the texture to draw, if any.
Texture* SettleTextureForDrawing(PhotoEngine& engine, TextureSlot& slot);

// Settles the photo's two views before they are drawn, so that their CPU
// copies (up to 3000 × 3000 × 16 bytes each) go at once, and so that a view
// that cannot be uploaded is seen as missing (the main window then shows the
// other one) instead of as an empty picture.
void UploadViewTextures(PhotoEngine& engine);

// Deletes the GPU texture `name`, which no texture holds any more.
void DeleteGpuTexture(std::uint32_t name);

}  // namespace tarsel
