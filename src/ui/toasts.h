// Toasts on screen: small windows stacked down from the top centre, coloured
// by kind, faded in and out, gone after their time or when clicked; and the
// styled tooltip of the screens.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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
// The window that says how many older toasts wait above the stack.
constexpr const char* kEarlierToastsWindow = "##TOASTEARLIER";

// What a toast shown `count` times adds to its first line: nothing once,
// " (×3)" three times.
std::string ToastCountSuffix(int count);

// The first of the toasts of `heights` (their windows' heights in list
// order, oldest first; 0 for one not measured yet) that the stack shows: as
// many of the newest as fit into `room` pixels with `gap` between two, and,
// when older ones are left out, the line of `noteHeight` that says so (with
// its gap) above them. The newest is always shown.
std::size_t FirstToastShown(const std::vector<float>& heights, float room, float gap, float noteHeight);

// The lowest the toasts may reach in a window `windowHeight` high: above the
// bottom bar and the last row, and above the batch strip while a batch is
// listed, which they must never cover.
float ToastStackBottom(const PhotoEngine& engine, float windowHeight);

// Draws the toasts of the engine's queue centred on `width` / 2, stacked
// down from the top of the current window (the main window) as far as
// ToastStackBottom, the newest shown first; ages them and removes the
// expired ones and the one clicked anywhere. GUI thread, inside a frame.
void DrawToasts(PhotoEngine& engine, int width);

// A tooltip for the item under the mouse, printf-formatted.
void ShowTooltip(const char* format, ...) IM_FMTARGS(1);

}  // namespace tarsel
