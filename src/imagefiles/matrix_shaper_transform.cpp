/*
 * Builds a fast RGB-to-RGB colour transform from two matrix-shaper profiles. Make reads each
 * profile's colorants and tone curves, folds the source matrix and the inverse of the target
 * matrix into one 3×3 product, and samples the source curves and the reversed target curves into
 * tables. It then runs a grid of probe colours through both these tables and the caller's
 * LittleCMS float transform, and returns the table transform only if every channel agrees within
 * tolerance. Apply maps each pixel through the linearising table, the matrix, a square root and
 * the encoding table.
 */
#include "imagefiles/matrix_shaper_transform.h"

#include <lcms2.h>

#include <algorithm>
#include <cmath>

namespace tarsel {
namespace {

// Table steps per curve: between two steps the curves are close enough to
// straight that the tables stay far within the probe's tolerance.
constexpr int kSteps = 4096;
// The largest difference from the float transform that a probe colour may
// show, in 8-bit levels.
constexpr double kProbeTolerance = 1.0 / 3.0;
// Probe samples per channel, in 8-bit levels: dense near black and white,
// and between levels too, since the colours transformed here are averages.
constexpr std::array<float, 21> kProbeLevels = {0.0f,  0.3f,  1.0f,   2.0f,   3.5f,   5.0f,   8.0f,
                                               12.0f, 19.0f, 30.0f,  48.0f,  76.0f,  100.5f, 128.0f,
                                               150.0f, 180.0f, 210.5f, 235.0f, 250.0f, 254.5f, 255.0f};

// Clamps to 0..1. A NaN fails the first comparison and so becomes 0.
float Unit(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

// The table's value at `position` (0..1), interpolated between its steps.
float Lookup(const std::vector<float>& table, float position) {
  const float x = position * static_cast<float>(kSteps);
  // The clamp keeps step + 1 within the kSteps + 1 entries: position 1 gives x = 4096, step 4095
  // and fraction 1, so the result is the last entry.
  const int step = std::min(static_cast<int>(x), kSteps - 1);
  const float fraction = x - static_cast<float>(step);
  return table[static_cast<std::size_t>(step)] +
         (table[static_cast<std::size_t>(step) + 1] - table[static_cast<std::size_t>(step)]) * fraction;
}

bool UsableProfile(cmsHPROFILE profile, cmsUInt32Number direction) {
  // A profile with a perceptual lookup table in this direction would not be reproduced by its
  // curves and matrix alone.
  return profile != nullptr && cmsGetColorSpace(profile) == cmsSigRgbData && cmsIsMatrixShaper(profile) &&
         !cmsIsCLUT(profile, INTENT_PERCEPTUAL, direction);
}

// The profile's colorants as the columns of a matrix from linear RGB to the
// connection space; false when a colorant is missing.
bool ColorantMatrix(cmsHPROFILE profile, double (&matrix)[3][3]) {
  const cmsTagSignature tags[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag};
  for (int column = 0; column < 3; ++column) {
    const auto* xyz = static_cast<const cmsCIEXYZ*>(cmsReadTag(profile, tags[column]));
    // cmsReadTag gives null for a tag the profile lacks.
    if (xyz == nullptr) return false;
    matrix[0][column] = xyz->X;
    matrix[1][column] = xyz->Y;
    matrix[2][column] = xyz->Z;
  }
  return true;
}

bool Invert(const double (&m)[3][3], double (&inverse)[3][3]) {
  const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                     m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                     m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  // The negated test also rejects a NaN determinant.
  if (!(std::fabs(det) > 1e-9)) return false;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      // The cofactor of (c, r), over the determinant.
      const int r1 = (c + 1) % 3, r2 = (c + 2) % 3, c1 = (r + 1) % 3, c2 = (r + 2) % 3;
      inverse[r][c] = (m[r1][c1] * m[r2][c2] - m[r1][c2] * m[r2][c1]) / det;
    }
  }
  return true;
}

const cmsToneCurve* ToneCurve(cmsHPROFILE profile, int channel) {
  const cmsTagSignature tags[3] = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag};
  // Null when the profile has no curve for that channel.
  return static_cast<const cmsToneCurve*>(cmsReadTag(profile, tags[channel]));
}

}  // namespace

std::unique_ptr<MatrixShaperTransform> MatrixShaperTransform::Make(cmsHPROFILE source, cmsHPROFILE target,
                                                                   cmsHTRANSFORM floats) {
  if (floats == nullptr || !UsableProfile(source, LCMS_USED_AS_INPUT) || !UsableProfile(target, LCMS_USED_AS_OUTPUT))
    return nullptr;
  double toConnection[3][3], fromTarget[3][3], toTarget[3][3];
  // fromTarget maps linear target RGB to the connection space, and its inverse maps back.
  if (!ColorantMatrix(source, toConnection) || !ColorantMatrix(target, fromTarget) || !Invert(fromTarget, toTarget))
    return nullptr;

  std::unique_ptr<MatrixShaperTransform> transform(new MatrixShaperTransform);
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      double sum = 0.0;
      // toTarget × toConnection takes linear source RGB through the connection space to linear
      // target RGB in a single product.
      for (int k = 0; k < 3; ++k) sum += toTarget[r][k] * toConnection[k][c];
      transform->matrix_[static_cast<std::size_t>(r * 3 + c)] = static_cast<float>(sum);
    }
  }
  for (int channel = 0; channel < 3; ++channel) {
    const cmsToneCurve* decoding = ToneCurve(source, channel);
    const cmsToneCurve* targetCurve = ToneCurve(target, channel);
    if (decoding == nullptr || targetCurve == nullptr) return nullptr;
    // The reversed curve is a new allocation and is freed after sampling.
    cmsToneCurve* encoding = cmsReverseToneCurve(targetCurve);
    if (encoding == nullptr) return nullptr;
    auto& linearise = transform->linearise_[static_cast<std::size_t>(channel)];
    auto& encode = transform->encode_[static_cast<std::size_t>(channel)];
    linearise.resize(kSteps + 1);
    encode.resize(kSteps + 1);
    for (int i = 0; i <= kSteps; ++i) {
      const float u = static_cast<float>(i) / static_cast<float>(kSteps);
      linearise[static_cast<std::size_t>(i)] = cmsEvalToneCurveFloat(decoding, u);
      // Entry i holds the encoding of (i/kSteps)²; Apply looks it up at the square root of linear
      // light. For example, linear 0.25 gives 0.5, which is entry 2048.
      encode[static_cast<std::size_t>(i)] = Unit(cmsEvalToneCurveFloat(encoding, u * u));
    }
    cmsFreeToneCurve(encoding);
  }

  // Every combination of the probe levels, through both transforms.
  const std::size_t n = kProbeLevels.size();
  std::vector<float> probe;
  probe.reserve(n * n * n * 3);
  for (std::size_t i = 0; i < n * n * n; ++i) {
    // Red varies fastest, then green, then blue: 21³ = 9261 colours, each level scaled to 0..1.
    for (std::size_t k : {i % n, i / n % n, i / (n * n)}) probe.push_back(kProbeLevels[k] / 255.0f);
  }
  const auto pixels = static_cast<std::int64_t>(n * n * n);
  std::vector<float> expected(probe.size()), fast(probe.size());
  cmsDoTransform(floats, probe.data(), expected.data(), static_cast<cmsUInt32Number>(pixels));
  transform->Apply(probe.data(), fast.data(), pixels, 3);
  for (std::size_t i = 0; i < probe.size(); ++i) {
    // The difference is measured in 8-bit levels. The negated test makes a NaN fail, and the
    // expected value is clipped because Apply's outputs are.
    if (!(std::fabs(fast[i] - Unit(expected[i])) * 255.0 <= kProbeTolerance)) return nullptr;
  }
  return transform;
}

void MatrixShaperTransform::Apply(const float* source, float* destination, std::int64_t count, int channels) const {
  const float* m = matrix_.data();
  for (std::int64_t i = 0; i < count; ++i, source += channels, destination += channels) {
    const float r = Lookup(linearise_[0], Unit(source[0]));
    const float g = Lookup(linearise_[1], Unit(source[1]));
    const float b = Lookup(linearise_[2], Unit(source[2]));
    for (int k = 0; k < 3; ++k) {
      // The clamp covers out-of-gamut mixtures and keeps the square root's argument non-negative.
      const float linear = Unit(m[3 * k] * r + m[3 * k + 1] * g + m[3 * k + 2] * b);
      destination[k] = Lookup(encode_[static_cast<std::size_t>(k)], std::sqrt(linear));
    }
    // In place, the fourth value is already where it belongs.
    if (channels == 4 && destination != source) destination[3] = source[3];
  }
}

}  // namespace tarsel
