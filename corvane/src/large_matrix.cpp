#include "large_matrix.h"

#include <algorithm>
#include <new>

namespace corvane {

cv::Mat& LargeMatrix::Shape(int rows, int cols, int type) {
  const std::size_t bytes = std::size_t(rows) * std::size_t(cols) * CV_ELEM_SIZE(type);
  // At least one float, so that an empty matrix still has a block to point at.
  const std::size_t floats = std::max<std::size_t>((bytes + sizeof(float) - 1) / sizeof(float), 1);
  if (floats > floats_) {
    matrix_.release();
    block_.reset();
    floats_ = 0;
    block_ = AllocateResultFloats(floats);
    if (!block_) throw std::bad_alloc();
    floats_ = floats;
  }
  matrix_ = cv::Mat(rows, cols, type, block_.get());
  return matrix_;
}

void LargeMatrix::Release() {
  matrix_.release();
  block_.reset();
  floats_ = 0;
}

}  // namespace corvane
