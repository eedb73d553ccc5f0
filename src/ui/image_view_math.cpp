/*
 * Computes the image view's layout, zoom motion and coordinate mappings from plain numbers.
 * PlaceImageView sizes and centres the picture each frame, and AnimateZoom eases the zoom toward
 * the target that NextZoomTarget sets. The mappings share one scale, fit × zoom² × display scale,
 * so ViewToImage and ZoomScroll undo each other.
 */
#include "ui/image_view_math.h"

#include <algorithm>
#include <cmath>

#include "pixels/mask_brush.h"

namespace tarsel {
namespace {

// The largest on-screen size the view works with, far beyond any screen.
constexpr float kMaxShownSize = 1e7f;

// Clamps into 0..kMaxShownSize before truncating, so 812.9 gives 812 and a negative size gives 0.
int TruncatedSize(float v) { return static_cast<int>(std::clamp(v, 0.0f, kMaxShownSize)); }

}  // namespace

ImageViewPlacement PlaceImageView(float cursorX, float cursorY, int width, int height, float bar, int displayWidth,
                                  int displayHeight, float zoom) {
  ImageViewPlacement view;
  view.areaWidth = static_cast<float>(width) - cursorX;
  view.areaHeight = static_cast<float>(height) - cursorY - bar;
  // Without a picture size or a positive finite zoom, only the area is set.
  if (displayWidth <= 0 || displayHeight <= 0 || !std::isfinite(zoom) || zoom <= 0.0f) return view;
  view.fit = std::min(view.areaWidth / static_cast<float>(displayWidth),
                      view.areaHeight / static_cast<float>(displayHeight));
  if (!std::isfinite(view.fit) || !std::isfinite(view.areaWidth) || !std::isfinite(view.areaHeight) ||
      view.fit <= 0.0f) {
    return view;
  }
  view.drawable = true;
  // The zoom applies to the fitted size twice: once for the view's width...
  const int onceWidth = TruncatedSize(static_cast<float>(displayWidth) * view.fit * zoom);
  const int onceHeight = TruncatedSize(static_cast<float>(displayHeight) * view.fit * zoom);
  view.childWidth = std::min(view.areaWidth, static_cast<float>(onceWidth) * zoom);
  view.childX = cursorX + (view.areaWidth - view.childWidth) / 2;
  // ...a picture lower than the view is centred in it...
  const float spare = view.areaHeight - static_cast<float>(onceHeight) * zoom;
  // The spare height is truncated before it is halved; a picture at least as tall as the area gets
  // a top of 0.
  view.top = spare > 0.0f ? TruncatedSize(spare) / 2 : 0;
  // ...and once more for the picture itself.
  view.shownWidth = TruncatedSize(static_cast<float>(onceWidth) * zoom);
  view.shownHeight = TruncatedSize(static_cast<float>(onceHeight) * zoom);
  return view;
}

float NextZoomTarget(float target, float wheel) {
  // For example, target 2.5 and one notch give 2.5 + 2/15 ≈ 2.63, while a target of exactly 2
  // still steps by 1/15.
  const float next = target + (target > 2.0f ? 2.0f : 1.0f) * wheel / 15.0f;
  if (!std::isfinite(next)) return kMinZoom;
  return std::max(std::min(next, kMaxZoom), kMinZoom);
}

float AnimateZoom(float zoom, float target, float frameSeconds) {
  const float seconds = std::isfinite(frameSeconds) ? std::clamp(frameSeconds, 0.0f, 1.0f / 30.0f) : 1.0f / 30.0f;
  const float step = seconds * 10.0f;
  const float distance = std::abs(zoom - target);
  // The snap margin is just above the 0.3 step, so the zoom lands on the target rather than
  // overshooting it; at 60 fps a step moves 0.05.
  if (0.31f * step > distance) return target;
  return zoom + (target > zoom ? 0.3f * step : -0.3f * step);
}

float ViewToImage(float scroll, float offset, float displayScale, float fit, float zoom) {
  // For example, scroll 100, offset 50, display scale 1, fit 0.5 and zoom 2 give 150 / 0.5 / 2 / 2
  // = 75.
  return (scroll + offset) / displayScale / fit / zoom / zoom;
}

float ZoomScroll(float image, float cursor, float displayScale, float fit, float zoom) {
  // This is ViewToImage solved for scroll: image 75 and cursor 50 with the same factors give 150 −
  // 50 = 100.
  return image * displayScale * fit * zoom * zoom - cursor;
}

int ZoomPercent(float fit, float displayScale, float target) {
  const float percent = fit * displayScale * target * target / 0.01f;
  return std::isfinite(percent) ? static_cast<int>(std::clamp(percent, 0.0f, 1e9f)) : 0;
}

std::optional<int> ToPixelCoordinate(float value) {
  if (!std::isfinite(value)) return std::nullopt;
  const auto limit = static_cast<float>(kStrokeCoordinateLimit);
  return static_cast<int>(std::clamp(value, -limit, limit));
}

float BrushRingRadius(int brushRadius, float displayScale, float fit, float zoom) {
  return static_cast<float>(brushRadius) * fit * zoom * zoom * displayScale;
}

unsigned UpdatePressesInView(unsigned presses, const bool (&down)[3], const bool (&clicked)[3], bool hovered) {
  for (int b = 0; b < 3; ++b) {
    const unsigned bit = 1u << b;
    // Clearing needs only the release, but setting needs both the click and the hover, so a press
    // begun outside the view never counts.
    if (!down[b]) {
      presses &= ~bit;
    } else if (clicked[b] && hovered) {
      presses |= bit;
    }
  }
  return presses;
}

}  // namespace tarsel
