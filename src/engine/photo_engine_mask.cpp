// The mask edits of the GUI thread: brush strokes, fill and inversion. Each
// takes the mask's lock for its bytes only and marks the rows it wrote, so
// the worker's next pass copies exactly those (MaskSnapshot).
#include <algorithm>

#include "engine/photo_engine.h"

namespace tarsel {
namespace {

constexpr int kMaxBrushRadius = 100;

}  // namespace

bool PhotoEngine::PaintMaskStroke(MaskStroke& stroke, int x, int y, bool continueStroke, bool rightButtonDown) {
  const int tool = maskTool;
  MaskOperation operation;
  if (rightButtonDown) {
    operation = tool == kMaskToolEraser ? MaskOperation::kAdd : MaskOperation::kRemove;
  } else if (tool == kMaskToolBrush || tool == kMaskToolEraser) {
    operation = tool == kMaskToolBrush ? MaskOperation::kAdd : MaskOperation::kRemove;
  } else {
    viewChanged = true;
    return false;
  }
  // A button pressed or let go in the middle of a stroke starts a new one
  // here, never a segment from where an earlier stroke of the other kind
  // ended. A new stroke always paints, even where the last one ended.
  if (operation != stroke.operation) continueStroke = false;
  if (continueStroke && x == stroke.lastX && y == stroke.lastY) return false;

  const int width = inputImage.width, height = inputImage.height;
  if (width <= 0 || height <= 0 || mask.size() != static_cast<std::size_t>(inputImage.PixelCount())) return false;
  const int fromX = continueStroke ? stroke.lastX : x;
  const int fromY = continueStroke ? stroke.lastY : y;
  {
    auto lock = maskSnapshot.Lock();
    const MaskRows rows = PaintMaskSegment({mask.data(), width, height}, x, y, fromX, fromY,
                                           std::clamp(brushRadius, 1, kMaxBrushRadius), operation);
    maskSnapshot.MarkRows(rows.first, rows.end);
  }
  stroke = {x, y, operation};
  maskWork.NoteEdit();
  viewChanged = true;
  return true;
}

void PhotoEngine::FillMask(std::uint8_t value) {
  {
    auto lock = maskSnapshot.Lock();
    std::fill(mask.begin(), mask.end(), value);
    maskSnapshot.MarkAll();
  }
  maskWork.NoteEdit();
  viewChanged = true;
}

void PhotoEngine::InvertMask() {
  {
    auto lock = maskSnapshot.Lock();
    for (std::uint8_t& v : mask) v = static_cast<std::uint8_t>(255 - v);
    maskSnapshot.MarkAll();
  }
  maskWork.NoteEdit();
  viewChanged = true;
}

}  // namespace tarsel
