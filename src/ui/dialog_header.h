// The first row of the program's dialogs: a title and a close button at the
// right end.
#pragma once

#include <functional>

#include <imgui.h>

namespace tarsel {

// Draws `title` in `font` at `top` pixels from the window's top and the
// close button "##CANCELCLOSE" followed by the title (no visible label), with
// `closeIcon`, at `width` − 28 − `top` (pixels at the UI scale); `close` runs
// when it is pressed, or when Escape is pressed while the dialog is in front
// and not disabled. A 12-pixel gap follows.
void DrawDialogHeader(ImFont* font, const char* title, ImTextureID closeIcon, int width,
                      const std::function<void()>& close, float top);

}  // namespace tarsel
