// A matrix of OpenCV over memory of the result's kind (result_memory.h): the
// working-scale pictures of a tiled prediction are tens to hundreds of
// megabytes, which OpenCV's own allocation would fault in page by page.
#pragma once

#include <opencv2/core.hpp>

#include <cstddef>

#include "result_memory.h"

namespace corvane {

class LargeMatrix {
 public:
  // A rows x cols matrix of `type` over this block, which is kept when it is
  // large enough and made anew otherwise; the contents are undefined. Throws
  // std::bad_alloc when there is no memory.
  cv::Mat& Shape(int rows, int cols, int type);
  // The matrix last shaped; empty after Release.
  const cv::Mat& matrix() const { return matrix_; }
  cv::Mat& matrix() { return matrix_; }
  // Gives the memory of the matrix's rows above `row` back to the system, in
  // whole blocks of kResultBlockAlignment (all of it from the last row on),
  // while the rest stays: those rows are read no more, and their values are
  // undefined until the matrix is written again.
  void LetRowsGo(int row);
  void Release();

 private:
  ResultFloats block_;
  std::size_t floats_ = 0;
  cv::Mat matrix_;
  std::size_t bytesLetGo_ = 0;  // from the block's start, since it was last shaped
};

}  // namespace corvane
