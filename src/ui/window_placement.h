// Where the main window opens and what is kept of it between runs: the
// settings "WIN_MAX", "x", "y", "width", "height" and, for the standalone
// program, the portrait-scale choice "resolution". The rules are pure
// functions; ReadWindowPlacement and WriteWindowPlacement do the settings I/O.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tarsel {

struct WindowSettings;

// A stored coordinate or size outside these limits is not a place a window
// can be, so the default is used instead (and stored back).
constexpr int kMaximumWindowCoordinate = 32767;
constexpr int kMaximumWindowSize = 32767;

bool IsUsableWindowPosition(int coordinate);
bool IsUsableWindowSize(int size);

// Only the exact text "1" means maximized.
bool ParseMaximized(const std::string& text);

// The default text of "resolution": "0" (automatic), or "3" when the tool
// offers no automatic portrait scale.
std::string DefaultResolutionText(bool automaticOffered);

// The portrait-scale override from the stored "resolution" text: -1 for an
// empty text; otherwise the leading decimal number (as std::stoi reads it),
// clamped to 0..3; without automatic portrait scale a 0 reads as 3. nullopt
// for a text without a leading number or one beyond the int range.
std::optional<int> ParseResolution(const std::string& text, bool automaticOffered);

struct ScreenRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const ScreenRect&) const = default;
};

// Where to move a window so that it is on a screen: nullopt when it already
// overlaps one of the monitors (or there are none). Otherwise the nearest
// monitor is taken; the window is centred on it when half its size fits into
// the monitor, else its top-left corner goes to the monitor's centre.
struct ScreenPoint {
  int x = 0, y = 0;
  bool operator==(const ScreenPoint&) const = default;
};
std::optional<ScreenPoint> KeepOnScreen(const ScreenRect& window, const std::vector<ScreenRect>& monitors);

// Reads the placement into `settings` (window, saved and client size all set
// to the stored size); unusable values give the current value and are stored
// back as such.
void ReadWindowPlacement(const std::wstring& folder, WindowSettings& settings);
// Stores the saved size, then the position, then "WIN_MAX".
void WriteWindowPlacement(const std::wstring& folder, const WindowSettings& settings);

// The override from the stored "resolution" (created with its default when
// missing; an unusable text gives the default, which is stored back).
int ReadPortraitScaleOverride(const std::wstring& folder, bool automaticOffered);
void WritePortraitScaleOverride(const std::wstring& folder, int portraitScaleOverride);

}  // namespace tarsel
