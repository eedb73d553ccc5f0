#include "large_matrix.h"

#include <sys/mman.h>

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
  bytesLetGo_ = 0;
  return matrix_;
}

void LargeMatrix::LetRowsGo(int row) {
  if (matrix_.empty()) return;
  // Whole huge pages only: giving back part of one would split it, which
  // costs more than the memory is worth. The block spans whole ones, so with
  // the last row goes the rest of its last one.
  constexpr std::size_t kUnit = kResultBlockAlignment;
  const std::size_t bytes = std::size_t(std::clamp(row, 0, matrix_.rows)) * matrix_.step[0];
  const std::size_t end = row >= matrix_.rows ? (bytes + kUnit - 1) / kUnit * kUnit : bytes / kUnit * kUnit;
  if (end <= bytesLetGo_) return;
  // Its memory stays mapped and reads as zeros.
  madvise(reinterpret_cast<char*>(block_.get()) + bytesLetGo_, end - bytesLetGo_, MADV_DONTNEED);
  bytesLetGo_ = end;
}

void LargeMatrix::Release() {
  matrix_.release();
  bytesLetGo_ = 0;
  block_.reset();
  floats_ = 0;
}

}  // namespace corvane
