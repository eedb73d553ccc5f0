// Toasts on screen: small windows stacked down from the top centre, coloured
// by kind, faded in and out, gone after their time or when clicked; and the
// styled tooltip of the screens.
#pragma once

#include <cstdint>
#include <string>

#include <imgui.h>

#include "engine/toast_queue.h"

namespace tarsel {

class PhotoEngine;

// Milliseconds from the toast's creation to `nowNs`, truncated towards zero.
std::int64_t ToastElapsedMs(const Toast& toast, std::int64_t nowNs);

// Background opacity `elapsedMs` after creation: up from 0 over 150 ms, 0.8
// until durationMs + 150, down to 0 over the next 150 ms.
float ToastAlpha(std::int64_t elapsedMs, int durationMs);

// Whether the toast is past its fade-out and goes from the list.
bool ToastExpired(std::int64_t elapsedMs, int durationMs);

// The name of the window that shows the toast in `slot` (ToastWindowSlots).
std::string ToastWindowName(int slot);

// Draws every toast of the engine's queue centred on `width` / 2, ages them
// and removes the expired and the clicked ones. GUI thread, inside a frame.
void DrawToasts(PhotoEngine& engine, int width);

// A tooltip for the item under the mouse, printf-formatted.
void ShowTooltip(const char* format, ...) IM_FMTARGS(1);

}  // namespace tarsel
