#include "large_matrix.h"

#include <new>

namespace corvane {

cv::Mat& LargeMatrix::Shape(int rows, int cols, int type) {
  const std::size_t bytes = std::size_t(rows) * std::size_t(cols) * CV_ELEM_SIZE(type);
  const std::size_t floats = (bytes + sizeof(float) - 1) / sizeof(float);
  if (floats > floats_ || !block_) {
    matrix_.release();
    block_.reset();
    floats_ = 0;
    block_ = AllocateResultFloats(floats == 0 ? 1 : floats);
    if (!block_) throw std::bad_alloc();
    floats_ = floats == 0 ? 1 : floats;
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
