// What the screens hand ImGui to draw a texture: normally the OpenGL name of
// the texture (uploaded on first use); a test harness without a graphics
// context hands out ids of its own instead.
#pragma once

#include <imgui.h>

#include "pixels/texture_slot.h"

namespace tarsel {

class PhotoEngine;

// The id to draw `texture` with, nullptr when there is none to draw.
ImTextureID TextureId(PhotoEngine& engine, Texture* texture);
// The id of the engine's icon `resourceId`, nullptr when it is not loaded.
ImTextureID IconTexture(PhotoEngine& engine, int resourceId);

// Replaces the OpenGL side (nullptr: back to it). GUI thread, between frames.
using TextureIdSource = ImTextureID (*)(Texture* texture);
void SetTextureIdSource(TextureIdSource source);

}  // namespace tarsel
