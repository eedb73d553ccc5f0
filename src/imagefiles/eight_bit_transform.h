// Colour transforms of photos loaded from 8-bit files. Their float samples
// are 8-bit values (k / 255), and from 8-bit input LittleCMS precomputes the
// whole conversion into tables instead of evaluating the profiles' curves
// for every pixel: some hundred times faster. The pixels the tables cannot
// give as the float transform would are computed with the float transform:
// colours outside the target's gamut, which the tables clip but the float
// transform carries beyond 0..1, and outputs near black under a steep
// monitor curve (a pure power law), which magnifies the tables' coarse step
// in the darkest linear light. Every result stays within half an 8-bit
// level of the float transform's.
#pragma once

#include <cstdint>

#include "imagefiles/library_handles.h"

namespace tarsel {

// 8-bit R, G, B in, 16-bit R, G, B out, and the output level below which
// (on any channel) a pixel is computed again in floats.
struct EightBitTransform {
  TransformPtr transform;
  std::uint16_t trustedFrom = 0;
  // Never the same for two transforms made in one run of the program.
  std::uint64_t id = 0;
};

// Builds the 8-bit transform from `source` to `target` and checks it against
// `floats` (the float RGB transform between them) on a probe of colours
// dense near black and white: it gets the lowest `trustedFrom` for which
// every probe colour agrees within a third of an 8-bit level. None when no
// level does, or when `floats` is none.
EightBitTransform MakeEightBitTransform(cmsHPROFILE source, cmsHPROFILE target, cmsHTRANSFORM floats);

// A photo's transforms into one colour space, as their owner holds them;
// either may be none.
struct RgbTransforms {
  cmsHTRANSFORM floats = nullptr;
  const EightBitTransform* eightBit = nullptr;
};

// Writes `count` pixels of `source` (`channels` floats each, R, G, B first)
// as R, G, B floats into `destination`, transformed: runs of pixels whose
// samples are all 8-bit values through the 8-bit transform, the others
// through the float transform; each thread remembers the colours it
// computed in floats for the 8-bit transform last used (a photo's clipped
// colours repeat). Without transforms the colours are copied.
// `destination` may be `source` only when `channels` is 3.
void TransformRgbPixels(const float* source, int channels, float* destination, std::int64_t count,
                        const RgbTransforms& transforms);

}  // namespace tarsel
