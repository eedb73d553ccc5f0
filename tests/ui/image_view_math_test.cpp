// The image view's arithmetic: placement, zoom steps and animation, the zoom
// percentage and the conversions that must never see a non-finite value.
#include "ui/image_view_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "pixels/mask_brush.h"

namespace tarsel {
namespace {

TEST(ImageViewMath, PlacementFitsCentresAndZoomsTwice) {
  // A 3:2 picture in a wider area: fitted by height, the view as wide as the
  // picture and centred in the area.
  const ImageViewPlacement fitted = PlaceImageView(66, 0, 1268, 660, 60, 3000, 2000, 1.0f);
  ASSERT_TRUE(fitted.drawable);
  EXPECT_FLOAT_EQ(fitted.areaWidth, 1202);
  EXPECT_FLOAT_EQ(fitted.areaHeight, 600);
  EXPECT_FLOAT_EQ(fitted.fit, 0.3f);
  EXPECT_EQ(fitted.shownWidth, 900);
  EXPECT_EQ(fitted.shownHeight, 600);
  EXPECT_FLOAT_EQ(fitted.childWidth, 900);
  EXPECT_FLOAT_EQ(fitted.childX, 66 + 151);
  EXPECT_EQ(fitted.top, 0);

  // Zoom 2: drawn four times larger, the view the whole area wide.
  const ImageViewPlacement zoomed = PlaceImageView(66, 0, 1268, 660, 60, 3000, 2000, 2.0f);
  EXPECT_EQ(zoomed.shownWidth, 3600);
  EXPECT_EQ(zoomed.shownHeight, 2400);
  EXPECT_FLOAT_EQ(zoomed.childWidth, 1202);
  EXPECT_FLOAT_EQ(zoomed.childX, 66);

  // A wide picture is centred vertically; a taller one starts at the top.
  const ImageViewPlacement wide = PlaceImageView(0, 0, 1000, 600, 0, 4000, 1000, 1.0f);
  EXPECT_EQ(wide.shownHeight, 250);
  EXPECT_EQ(wide.top, 175);
}

TEST(ImageViewMath, NoPlacementForAnAreaThatCannotShowThePicture) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float infinity = std::numeric_limits<float>::infinity();
  const struct {
    float cursorX, cursorY;
    int width, height;
    float bar;
    int displayWidth, displayHeight;
    float zoom;
  } cases[] = {
      {66, 0, 60, 700, 60, 3000, 2000, 1},  // narrower than the column
      {0, 0, 800, 100, 120, 3000, 2000, 1}, // the bar takes all the height
      {0, 0, 800, 600, 0, 0, 2000, 1},      // no display picture
      {0, 0, 800, 600, 0, 3000, -5, 1},
      {nan, 0, 800, 600, 0, 3000, 2000, 1},
      {0, 0, 800, 600, infinity, 3000, 2000, 1},
      {0, 0, 800, 600, 0, 3000, 2000, nan},
  };
  for (const auto& c : cases) {
    const ImageViewPlacement view =
        PlaceImageView(c.cursorX, c.cursorY, c.width, c.height, c.bar, c.displayWidth, c.displayHeight, c.zoom);
    EXPECT_FALSE(view.drawable) << c.width << "x" << c.height << " bar " << c.bar;
  }
}

TEST(ImageViewMath, WheelStepsAreSmallerBelowTwoAndStayWithinOneToThree) {
  EXPECT_FLOAT_EQ(NextZoomTarget(1.5f, 1), 1.5f + 1.0f / 15);
  EXPECT_FLOAT_EQ(NextZoomTarget(2.5f, 1), 2.5f + 2.0f / 15);
  EXPECT_FLOAT_EQ(NextZoomTarget(2.5f, -1), 2.5f - 2.0f / 15);
  EXPECT_FLOAT_EQ(NextZoomTarget(1.0f, -3), 1.0f);
  EXPECT_FLOAT_EQ(NextZoomTarget(2.95f, 5), 3.0f);
  EXPECT_FLOAT_EQ(NextZoomTarget(0.2f, 0), 1.0f);  // the popup's −0.5 below 1
  EXPECT_FLOAT_EQ(NextZoomTarget(3.4f, 0), 3.0f);
  EXPECT_FLOAT_EQ(NextZoomTarget(1.0f, std::numeric_limits<float>::infinity()), 1.0f);
}

// From 1 to 3 the zoom takes the same time at any frame rate, moving at 3
// units a second, and lands exactly on the target.
TEST(ImageViewMath, ZoomAnimationTakesTheSameTimeAtAnyFrameRate) {
  for (const double fps : {30.0, 60.0, 144.0}) {
    const float frame = static_cast<float>(1.0 / fps);
    float zoom = 1.0f;
    int frames = 0;
    while (zoom != 3.0f && frames < 10'000) {
      zoom = AnimateZoom(zoom, 3.0f, frame);
      ++frames;
    }
    EXPECT_NEAR(frames / fps, 2.0 / 3.0, 1.0 / fps + 1e-3) << fps << " frames a second";
  }
  // At 60 frames a second a frame moves 0.05; within 0.31 of a step it lands.
  EXPECT_FLOAT_EQ(AnimateZoom(1.0f, 3.0f, 1.0f / 60), 1.05f);
  EXPECT_FLOAT_EQ(AnimateZoom(2.96f, 3.0f, 1.0f / 60), 3.0f);
  // A long stall moves no further than one 30th of a second would.
  EXPECT_FLOAT_EQ(AnimateZoom(1.0f, 3.0f, 5.0f), 1.1f);
  EXPECT_FLOAT_EQ(AnimateZoom(2.0f, 1.0f, std::numeric_limits<float>::quiet_NaN()), 1.9f);
}

TEST(ImageViewMath, ScrollKeepsThePointUnderTheCursor) {
  const float displayScale = 0.5f, fit = 0.3f;
  for (const float zoom : {1.0f, 1.7f, 3.0f}) {
    const float scroll = ZoomScroll(1234.0f, 400.0f, displayScale, fit, zoom);
    EXPECT_NEAR(ViewToImage(scroll, 400.0f, displayScale, fit, zoom), 1234.0f, 1e-2f) << zoom;
  }
}

TEST(ImageViewMath, ZoomPercentIsTheMagnificationAtTheTarget) {
  EXPECT_EQ(ZoomPercent(0.6f, 1.0f, 1.0f), 60);
  EXPECT_EQ(ZoomPercent(0.6f, 1.0f, 2.0f), 240);  // zoom 2 draws four times the fitted size
  EXPECT_EQ(ZoomPercent(0.5f, 0.5f, 3.0f), 225);
  EXPECT_EQ(ZoomPercent(std::numeric_limits<float>::infinity(), 1.0f, 1.0f), 0);
}

TEST(ImageViewMath, BrushRingIsTheBrushAsShown) {
  // Radius 10 photo pixels, display at half the photo, fitted at 0.3, zoom 2:
  // 10 × 0.5 × 0.3 × 4 screen pixels, whatever the UI scale.
  EXPECT_FLOAT_EQ(BrushRingRadius(10, 0.5f, 0.3f, 2.0f), 6.0f);
}

TEST(ImageViewMath, PixelCoordinatesOnlyFromFiniteValues) {
  EXPECT_EQ(ToPixelCoordinate(12.9f), 12);
  EXPECT_EQ(ToPixelCoordinate(-0.5f), 0);
  EXPECT_EQ(ToPixelCoordinate(-7.9f), -7);
  EXPECT_EQ(ToPixelCoordinate(1e30f), kStrokeCoordinateLimit);
  EXPECT_EQ(ToPixelCoordinate(-1e30f), -kStrokeCoordinateLimit);
  EXPECT_EQ(ToPixelCoordinate(std::numeric_limits<float>::quiet_NaN()), std::nullopt);
  EXPECT_EQ(ToPixelCoordinate(std::numeric_limits<float>::infinity()), std::nullopt);
}

TEST(ImageViewMath, ButtonsCountForTheViewOnlyFromAPressOverIt) {
  const bool none[3] = {false, false, false};
  const bool left[3] = {true, false, false};
  const bool leftAndMiddle[3] = {true, false, true};
  unsigned presses = UpdatePressesInView(0, left, left, false);  // pressed elsewhere
  EXPECT_EQ(presses, 0u);
  presses = UpdatePressesInView(presses, left, none, true);  // held into the view
  EXPECT_EQ(presses, 0u);
  presses = UpdatePressesInView(presses, none, none, true);
  presses = UpdatePressesInView(presses, left, left, true);  // pressed over it
  EXPECT_EQ(presses, 1u);
  presses = UpdatePressesInView(presses, leftAndMiddle, leftAndMiddle, false);
  EXPECT_EQ(presses, 1u) << "kept while held, whatever the mouse is over";
  presses = UpdatePressesInView(presses, none, none, true);
  EXPECT_EQ(presses, 0u);
}

}  // namespace
}  // namespace tarsel
