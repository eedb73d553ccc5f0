// The colour transform between two RGB matrix-shaper profiles (the usual
// photo and monitor profiles: a tone curve per channel and a matrix to the
// connection space) for colours that are not 8-bit values, such as the
// averaged pixels of the processed view. LittleCMS's float transform
// evaluates the curves' formulas for every pixel; here the curves are
// tables, sampled once, and the two matrices one product: some ten times
// faster. Results are clipped to 0..1, as the screen shows them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "imagefiles/library_handles.h"

namespace tarsel {

class MatrixShaperTransform {
 public:
  // The transform from `source` to `target` (perceptual intent), checked
  // against `floats`, their float RGB transform, on a probe of colours dense
  // near black and white: nullptr when either profile is not an RGB
  // matrix-shaper profile used as one, or when a probe colour lands more than
  // a third of an 8-bit level away from the float transform's (clipped).
  static std::unique_ptr<MatrixShaperTransform> Make(cmsHPROFILE source, cmsHPROFILE target, cmsHTRANSFORM floats);

  // Transforms `count` pixels of `channels` floats (3 or 4, R, G, B first)
  // from `source` into `destination` (which may be `source`); a fourth value
  // is left alone in place and copied otherwise. Inputs are taken within 0..1
  // (NaN as 0), outputs clipped to 0..1.
  void Apply(const float* source, float* destination, std::int64_t count, int channels) const;

 private:
  MatrixShaperTransform() = default;
  // Encoded source value → linear light, at kSteps + 1 evenly spaced values.
  std::array<std::vector<float>, 3> linearise_;
  // Linear target light → encoded target value, at the squares of kSteps + 1
  // evenly spaced values: dense near black, where the encoding is steepest.
  std::array<std::vector<float>, 3> encode_;
  // Linear source light → linear target light (row-major).
  std::array<float, 9> matrix_{};
};

}  // namespace tarsel
