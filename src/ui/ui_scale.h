// The UI scale: every on-screen size is a base size times `uiScale`.
#pragma once

namespace tarsel {

class PhotoEngine;

// Makes `scale` the engine's UI scale: ImGui's style sizes are reset to their
// defaults with the program's corner radii and multiplied by the scale, the
// colours are kept. Any time between frames; returns true.
bool ApplyUiScale(PhotoEngine& engine, float scale);

// The UI scale last applied (1 before any), for the widgets that size
// themselves and know no engine. GUI thread.
float CurrentUiScale();

// The UI scale at window start for a desktop of `dpi`: never below 1.
float InitialUiScale(double dpi);

// The layout's own size at UI scale 1: the smallest window, in which
// everything fits at 96 DPI.
constexpr int kLayoutWidth = 1280;
constexpr int kLayoutHeight = 720;

// The UI scale for a desktop that asks for `desktopScale` and a client area
// of width × height: the desktop's, unless the layout would not fit the
// window at it; then the largest quarter step at which it does, never below
// 1 (the window is never smaller than the layout at 1).
float FittedUiScale(float desktopScale, int clientWidth, int clientHeight);

// Applies FittedUiScale for the engine's desktop scale and client size when
// it differs from the scale in use; true when it did. Between frames.
bool FitUiScaleToWindow(PhotoEngine& engine);

}  // namespace tarsel
