/*
 * Holds the rules for where the main window goes, and the registry reads and writes of its
 * placement and of the portrait-scale choice. Each value read back is checked, and an unusable one
 * is replaced by the current setting, which is written back for the next start. KeepOnScreen moves
 * a window that is off every monitor onto the nearest one.
 */
#include "ui/window_placement.h"

#include <algorithm>
#include <limits>

#include "engine/photo_engine.h"
#include "platform/plain_text.h"
#include "platform/registry.h"

namespace tarsel {
namespace {

// Distance between two rectangles that do not overlap, squared; 0 when they
// touch or overlap.
long long SquaredGap(const ScreenRect& a, const ScreenRect& b) {
  // Works on one axis at a time: the space between the two spans, or 0 when they meet or overlap.
  const auto gap = [](long long aStart, long long aEnd, long long bStart, long long bEnd) -> long long {
    if (aEnd < bStart) return bStart - aEnd;
    if (bEnd < aStart) return aStart - bEnd;
    return 0;
  };
  // The ends are summed in long long so that x + width cannot overflow an int.
  const long long dx = gap(a.x, static_cast<long long>(a.x) + a.width, b.x, static_cast<long long>(b.x) + b.width);
  const long long dy = gap(a.y, static_cast<long long>(a.y) + a.height, b.y, static_cast<long long>(b.y) + b.height);
  return dx * dx + dy * dy;
}

bool Intersects(const ScreenRect& a, const ScreenRect& b) {
  const long long aRight = static_cast<long long>(a.x) + a.width, aBottom = static_cast<long long>(a.y) + a.height;
  const long long bRight = static_cast<long long>(b.x) + b.width, bBottom = static_cast<long long>(b.y) + b.height;
  // Edges are exclusive: a window whose right edge is a monitor's left edge does not intersect it,
  // yet its gap to that monitor is 0.
  return a.x < bRight && b.x < aRight && a.y < bBottom && b.y < aBottom;
}

int ReadCheckedInt(const std::wstring& folder, const char* name, int current, bool (*usable)(int)) {
  // `current` is the fallback when the setting is absent.
  const int value = ReadRegistryIntW(folder, name, current, true);
  if (usable(value)) return value;
  // An unusable stored value is overwritten with the current one.
  WriteRegistryStringW(folder, name, std::to_string(current));
  return current;
}

}  // namespace

bool IsUsableWindowPosition(int coordinate) {
  return coordinate >= -kMaximumWindowCoordinate && coordinate <= kMaximumWindowCoordinate;
}

bool IsUsableWindowSize(int size) { return size >= 1 && size <= kMaximumWindowSize; }

bool ParseMaximized(const std::string& text) { return text == "1"; }

std::string DefaultResolutionText(bool automaticOffered) { return automaticOffered ? "0" : "3"; }

std::optional<int> ParseResolution(const std::string& text, bool automaticOffered) {
  if (text.empty()) return -1;
  const auto number =
      platform::LeadingIntegerWithin(text, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
  if (!number) return std::nullopt;
  int value = static_cast<int>(*number);
  // For example, without automatic scale "0" reads as 3, while "7" clamps to 3 and "-2" to 0.
  if (!automaticOffered && value == 0) value = 3;
  return static_cast<int>(std::clamp(static_cast<float>(value), 0.0f, 3.0f));
}

std::optional<ScreenPoint> KeepOnScreen(const ScreenRect& window, const std::vector<ScreenRect>& monitors) {
  if (monitors.empty()) return std::nullopt;
  for (const ScreenRect& monitor : monitors) {
    if (Intersects(window, monitor)) return std::nullopt;
  }
  // When two monitors are equally near, the one listed first wins.
  const ScreenRect& nearest = *std::ranges::min_element(
      monitors, [&](const ScreenRect& a, const ScreenRect& b) { return SquaredGap(window, a) < SquaredGap(window, b); });
  const int halfWidth = window.width / 2, halfHeight = window.height / 2;
  if (halfWidth < nearest.width && halfHeight < nearest.height) {
    // For example, a 1000 by 800 window and a 1920 by 1080 monitor at (1920, 0) give the point
    // (2380, 140).
    return ScreenPoint{nearest.x + (nearest.width / 2 - halfWidth), nearest.y + (nearest.height / 2 - halfHeight)};
  }
  return ScreenPoint{nearest.x + nearest.width / 2, nearest.y + nearest.height / 2};
}

void ReadWindowPlacement(const std::wstring& folder, WindowSettings& settings) {
  settings.maximized = ParseMaximized(ReadRegistryStringW(folder, "WIN_MAX", "", true, false));
  const int width = ReadCheckedInt(folder, "width", settings.width, IsUsableWindowSize);
  const int height = ReadCheckedInt(folder, "height", settings.height, IsUsableWindowSize);
  settings.x = ReadCheckedInt(folder, "x", settings.x, IsUsableWindowPosition);
  settings.y = ReadCheckedInt(folder, "y", settings.y, IsUsableWindowPosition);
  // The size read becomes the window, saved and client size alike.
  settings.width = settings.savedWidth = settings.clientWidth = width;
  settings.height = settings.savedHeight = settings.clientHeight = height;
}

void WriteWindowPlacement(const std::wstring& folder, const WindowSettings& settings) {
  // The saved size is written, not the current width and height.
  WriteRegistryStringW(folder, "width", std::to_string(static_cast<unsigned>(settings.savedWidth)));
  WriteRegistryStringW(folder, "height", std::to_string(static_cast<unsigned>(settings.savedHeight)));
  WriteRegistryStringW(folder, "x", std::to_string(settings.x));
  WriteRegistryStringW(folder, "y", std::to_string(settings.y));
  WriteRegistryStringW(folder, "WIN_MAX", settings.maximized ? "1" : "0");
}

int ReadPortraitScaleOverride(const std::wstring& folder, bool automaticOffered) {
  const std::string defaultText = DefaultResolutionText(automaticOffered);
  const std::string text = ReadRegistryStringW(folder, "resolution", defaultText, true, false);
  if (const auto value = ParseResolution(text, automaticOffered)) return *value;
  WriteRegistryStringW(folder, "resolution", defaultText);
  // The default text is "0" or "3", both plain numbers, so this parse cannot fail.
  return *ParseResolution(defaultText, automaticOffered);
}

void WritePortraitScaleOverride(const std::wstring& folder, int portraitScaleOverride) {
  WriteRegistryStringW(folder, "resolution", std::to_string(portraitScaleOverride));
}

}  // namespace tarsel
