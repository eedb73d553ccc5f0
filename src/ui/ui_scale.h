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

}  // namespace tarsel
