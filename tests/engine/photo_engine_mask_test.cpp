// The engine's mask edits: which tool and button add or remove, how strokes
// continue, fill and inversion, and the requests they raise.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "engine/photo_engine.h"

namespace tarsel {
namespace {

// An engine with a photo of width × height and its mask at `fill`.
class MaskEngine : public PhotoEngine {
 public:
  MaskEngine(int width, int height, std::uint8_t fill) {
    EXPECT_TRUE(imageHandler.image.Allocate(width, height, 3));
    inputImage = imageHandler.image;
    mask.assign(static_cast<std::size_t>(width) * height, fill);
  }
  std::uint8_t At(int x, int y) const { return mask[static_cast<std::size_t>(y) * inputImage.width + x]; }
};

TEST(MaskEdits, ToolAndRightButtonChooseAddOrRemove) {
  const struct {
    int tool;
    bool right;
    int expected;  // at the pointer, from 128; -1: nothing painted
  } cases[] = {
      {kMaskToolBrush, false, 255}, {kMaskToolEraser, false, 0}, {kMaskToolPan, false, -1},
      {kMaskToolBrush, true, 0},    {kMaskToolEraser, true, 255}, {kMaskToolPan, true, 0},
  };
  for (const auto& c : cases) {
    MaskEngine engine(30, 20, 128);
    MaskStroke stroke;
    engine.maskTool = c.tool;
    const bool painted = engine.PaintMaskStroke(stroke, 10, 10, false, c.right);
    EXPECT_EQ(painted, c.expected >= 0) << c.tool << " " << c.right;
    EXPECT_EQ(engine.At(10, 10), c.expected >= 0 ? c.expected : 128) << c.tool << " " << c.right;
    EXPECT_TRUE(engine.viewChanged) << "even the pan tool asks for a new look";
    EXPECT_EQ(engine.maskWork.Unsaved(), painted);
  }
}

TEST(MaskEdits, StrokesContinueOnlyWithTheirOwnOperation) {
  MaskEngine engine(200, 40, 0);
  MaskStroke stroke;
  engine.maskTool = kMaskToolBrush;
  engine.brushRadius = 3;
  ASSERT_TRUE(engine.PaintMaskStroke(stroke, 10, 20, false, false));
  ASSERT_TRUE(engine.PaintMaskStroke(stroke, 60, 20, true, false));
  EXPECT_EQ(engine.At(35, 20), 255) << "the segment between the frames is painted";

  // The same point again while the stroke goes on: nothing to do.
  engine.viewChanged = false;
  EXPECT_FALSE(engine.PaintMaskStroke(stroke, 60, 20, true, false));
  EXPECT_FALSE(engine.viewChanged);

  // A new click where the last stroke ended paints (after the mask was
  // cleared, it must show).
  std::fill(engine.mask.begin(), engine.mask.end(), 0);
  EXPECT_TRUE(engine.PaintMaskStroke(stroke, 60, 20, false, false));
  EXPECT_EQ(engine.At(60, 20), 255);

  // The right button joins in the middle of the stroke: removing starts at
  // the pointer, not with a segment from an old removing stroke far away.
  std::fill(engine.mask.begin(), engine.mask.end(), 255);
  ASSERT_TRUE(engine.PaintMaskStroke(stroke, 190, 20, false, true));  // an old removing stroke
  ASSERT_TRUE(engine.PaintMaskStroke(stroke, 100, 20, false, false));
  ASSERT_TRUE(engine.PaintMaskStroke(stroke, 101, 20, true, true));
  EXPECT_EQ(engine.At(150, 20), 255) << "no segment from (190, 20)";
  EXPECT_EQ(engine.At(101, 20), 0);
}

TEST(MaskEdits, NothingIsPaintedWithoutAPhotoOrWithAStaleMask) {
  MaskEngine engine(10, 10, 0);
  MaskStroke stroke;
  engine.maskTool = kMaskToolBrush;
  engine.mask.resize(50);  // not the photo's size
  EXPECT_FALSE(engine.PaintMaskStroke(stroke, 5, 5, false, false));
  engine.inputImage = ImageBuffer();
  engine.mask.clear();
  EXPECT_FALSE(engine.PaintMaskStroke(stroke, 5, 5, false, false));
}

TEST(MaskEdits, FillAndInvertReachTheSnapshot) {
  MaskEngine engine(6, 4, 10);
  MaskStroke stroke;
  engine.maskSnapshot.Take(engine.mask, 6);
  engine.FillMask(200);
  EXPECT_EQ(engine.maskSnapshot.Take(engine.mask, 6)[23], 200);
  engine.InvertMask();
  EXPECT_EQ(engine.maskSnapshot.Take(engine.mask, 6)[0], 55);
  engine.maskTool = kMaskToolBrush;
  engine.brushRadius = 1;
  engine.PaintMaskStroke(stroke, 5, 3, false, false);
  EXPECT_EQ(engine.maskSnapshot.Take(engine.mask, 6)[3 * 6 + 5], 255);
  EXPECT_TRUE(engine.viewChanged);
}

}  // namespace
}  // namespace tarsel
