#include "imagefiles/eight_bit_transform.h"

#include <lcms2.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <vector>

#include "imagefiles/pixel_conversion.h"

namespace tarsel {
namespace {

// Pixels converted at a time, in buffers on the stack.
constexpr std::int64_t kRunPixels = 2048;
// The largest difference from the float transform that a probe colour may
// show, in 8-bit levels; colours between the probes stay within half a level.
// (Clipped colours are computed in floats, so they are not compared.)
constexpr double kProbeTolerance = 1.0 / 3.0;
// Output levels (fractions of full scale) below which the 8-bit results may
// be set aside, tried in this order.
constexpr std::array<double, 4> kTrustLimits = {0.0, 0.05, 0.1, 0.2};
// Probe samples per channel: every error of the tables that a steep curve
// magnifies sits where a channel is near 0 or 255.
constexpr std::array<std::uint8_t, 26> kProbeSamples = {0,  1,  2,  3,  4,   5,   6,   8,   10,  12,  15,  19,  24,
                                                       30, 38, 48, 60, 76, 96, 120, 150, 180, 210, 235, 250, 255};

std::uint16_t ToWord(double fraction) { return static_cast<std::uint16_t>(std::lround(fraction * 65535.0)); }

// Whether the tables' result for a pixel stands: no channel below the trust
// limit, and none clipped at 0 or full scale, where the float transform
// gives values outside 0..1 that the display's box filter averages as they
// are.
bool Trusted(const std::uint16_t* pixel, std::uint16_t trustedFrom) {
  for (int k = 0; k < 3; ++k) {
    if (pixel[k] == 0 || pixel[k] == 65535 || pixel[k] < trustedFrom) return false;
  }
  return true;
}

// The lowest trust limit under which the 8-bit transform agrees with the
// float transform on every probe colour; -1 when none does.
double ProbeTrustLimit(cmsHTRANSFORM eightBit, cmsHTRANSFORM floats) {
  const std::size_t n = kProbeSamples.size();
  std::vector<std::uint8_t> bytes;
  std::vector<float> exact;
  for (std::size_t i = 0; i < n * n * n; ++i) {
    for (std::size_t k : {i % n, i / n % n, i / (n * n)}) {
      bytes.push_back(kProbeSamples[k]);
      exact.push_back(static_cast<float>(kProbeSamples[k]) / 255.0f);
    }
  }
  const auto pixels = static_cast<cmsUInt32Number>(n * n * n);
  std::vector<std::uint16_t> tables(bytes.size());
  cmsDoTransform(eightBit, bytes.data(), tables.data(), pixels);
  cmsDoTransform(floats, exact.data(), exact.data(), pixels);
  for (double limit : kTrustLimits) {
    const std::uint16_t trustedFrom = ToWord(limit);
    double worst = 0.0;
    for (std::size_t p = 0; p < pixels; ++p) {
      if (!Trusted(&tables[3 * p], trustedFrom)) continue;  // computed in floats
      for (std::size_t k = 3 * p; k < 3 * p + 3; ++k) {
        const double expected = std::clamp(static_cast<double>(exact[k]), 0.0, 1.0);
        worst = std::max(worst, std::fabs(tables[k] / 65535.0 - expected) * 255.0);
      }
    }
    if (worst <= kProbeTolerance) return limit;
  }
  return -1.0;
}

// The 8-bit samples of `count` pixels, or false when one of them is not an
// 8-bit value exactly as the loader makes it from a byte. Without a branch or
// a division per sample: nearly every run of a photo from an 8-bit file is.
bool ToEightBit(const float* source, int channels, std::uint8_t* samples, std::int64_t count) {
  const std::array<float, 256>& levels = ByteValues();
  bool exact = true;
  for (std::int64_t i = 0; i < count; ++i, source += channels) {
    for (int k = 0; k < 3; ++k) {
      const float v = source[k];
      // NaN and values outside 0..1 land on a level they differ from.
      const float inside = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
      const auto byte = static_cast<std::uint8_t>(inside * 255.0f + 0.5f);
      exact &= levels[byte] == v;
      *samples++ = byte;
    }
  }
  return exact;
}

void CopyRgb(const float* source, int channels, float* destination, std::int64_t count) {
  if (source == destination) return;
  for (std::int64_t i = 0; i < count; ++i, source += channels, destination += 3) {
    destination[0] = source[0];
    destination[1] = source[1];
    destination[2] = source[2];
  }
}

// The float transform's results for 8-bit colours, one thread's, for one
// pair of transforms: the float transform evaluates the profiles' curves for
// every pixel, and the colours it is asked for (outside the monitor's gamut,
// or near black) repeat across a photo. A colour's slot is fixed by its hash;
// a newer colour takes the slot over.
class FloatResults {
 public:
  // The cache for `transforms`, emptied when they are not the ones it holds.
  static FloatResults& For(const RgbTransforms& transforms) {
    thread_local FloatResults results;
    if (results.id_ != transforms.eightBit->id || results.floats_ != transforms.floats) {
      results.id_ = transforms.eightBit->id;
      results.floats_ = transforms.floats;
      std::fill(results.keys_.begin(), results.keys_.end(), 0u);
    }
    if (results.keys_.empty()) {
      results.keys_.assign(kSlots, 0u);
      results.values_.resize(kSlots);
    }
    return results;
  }
  static std::uint32_t KeyOf(const std::uint8_t* rgb) {
    return (std::uint32_t{rgb[0]} << 16 | std::uint32_t{rgb[1]} << 8 | rgb[2]) + 1;  // 0: an empty slot
  }
  // The colour's result, or nullptr when it is not remembered.
  const float* Find(std::uint32_t key) const {
    const std::size_t slot = SlotOf(key);
    return keys_[slot] == key ? values_[slot].data() : nullptr;
  }
  void Remember(std::uint32_t key, const float* rgb) {
    const std::size_t slot = SlotOf(key);
    keys_[slot] = key;
    std::copy(rgb, rgb + 3, values_[slot].begin());
  }

 private:
  static constexpr std::size_t kSlots = std::size_t{1} << 16;
  static std::size_t SlotOf(std::uint32_t key) { return (key * 2654435761u) >> 16; }
  std::uint64_t id_ = 0;
  cmsHTRANSFORM floats_ = nullptr;
  std::vector<std::uint32_t> keys_;
  std::vector<std::array<float, 3>> values_;
};

// One run through the 8-bit transform; the pixels it does not trust come
// from the float transform, computed together, or as it computed them before.
void TransformEightBitRun(const float* source, int channels, const std::uint8_t* bytes, float* destination,
                          std::int64_t run, const RgbTransforms& transforms) {
  std::uint16_t words[kRunPixels * 3];
  cmsDoTransform(transforms.eightBit->transform.get(), bytes, words, static_cast<cmsUInt32Number>(run));
  float redo[kRunPixels * 3];
  std::int64_t redone[kRunPixels];
  std::int64_t redoCount = 0;
  FloatResults* remembered = nullptr;
  for (std::int64_t i = 0; i < run; ++i) {
    const std::uint16_t* word = words + 3 * i;
    if (Trusted(word, transforms.eightBit->trustedFrom) || transforms.floats == nullptr) {
      for (int k = 0; k < 3; ++k) destination[3 * i + k] = static_cast<float>(word[k]) / 65535.0f;
      continue;
    }
    if (remembered == nullptr) remembered = &FloatResults::For(transforms);
    if (const float* rgb = remembered->Find(FloatResults::KeyOf(bytes + 3 * i))) {
      std::copy(rgb, rgb + 3, destination + 3 * i);
      continue;
    }
    for (int k = 0; k < 3; ++k) redo[3 * redoCount + k] = source[i * channels + k];
    redone[redoCount++] = i;
  }
  if (redoCount == 0) return;
  cmsDoTransform(transforms.floats, redo, redo, static_cast<cmsUInt32Number>(redoCount));
  for (std::int64_t j = 0; j < redoCount; ++j) {
    const std::int64_t i = redone[j];
    std::copy(redo + 3 * j, redo + 3 * j + 3, destination + 3 * i);
    remembered->Remember(FloatResults::KeyOf(bytes + 3 * i), redo + 3 * j);
  }
}

}  // namespace

EightBitTransform MakeEightBitTransform(cmsHPROFILE source, cmsHPROFILE target, cmsHTRANSFORM floats) {
  if (floats == nullptr) return {};
  EightBitTransform result;
  result.transform.reset(cmsCreateTransform(source, TYPE_RGB_8, target, TYPE_RGB_16, INTENT_PERCEPTUAL, 0));
  if (result.transform == nullptr) return {};
  const double limit = ProbeTrustLimit(result.transform.get(), floats);
  if (limit < 0.0) return {};
  result.trustedFrom = ToWord(limit);
  static std::atomic<std::uint64_t> made{0};
  result.id = ++made;
  return result;
}

void TransformRgbPixels(const float* source, int channels, float* destination, std::int64_t count,
                        const RgbTransforms& transforms) {
  std::uint8_t bytes[kRunPixels * 3];
  const bool tables = transforms.eightBit != nullptr && transforms.eightBit->transform != nullptr;
  for (std::int64_t done = 0; done < count; done += kRunPixels) {
    const std::int64_t run = std::min(kRunPixels, count - done);
    const float* in = source + done * channels;
    float* out = destination + done * 3;
    if (tables && ToEightBit(in, channels, bytes, run)) {
      TransformEightBitRun(in, channels, bytes, out, run, transforms);
      continue;
    }
    CopyRgb(in, channels, out, run);
    if (transforms.floats != nullptr) cmsDoTransform(transforms.floats, out, out, static_cast<cmsUInt32Number>(run));
  }
}

}  // namespace tarsel
