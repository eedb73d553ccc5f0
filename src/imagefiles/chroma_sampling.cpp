#include "imagefiles/chroma_sampling.h"

#include <algorithm>

namespace tarsel {
namespace {

// Luma samples per chroma sample along one direction; 1 when the factors
// make no whole ratio (a chroma finer than luma among them).
int Ratio(int luma, int chroma) {
  if (luma <= 0 || chroma <= 0 || luma % chroma != 0) return 1;
  return luma / chroma;
}

}  // namespace

LumaFactors LumaFactorsOf(ChromaSampling sampling) {
  switch (sampling) {
    case ChromaSampling::k422: return {2, 1};
    case ChromaSampling::k420: return {2, 2};
    case ChromaSampling::k411: return {4, 1};
    case ChromaSampling::k444: break;
  }
  return {1, 1};
}

ChromaSampling ChromaSamplingOfFactors(int lumaH, int lumaV, int cbH, int cbV, int crH, int crV) {
  // The finer of the two chroma components decides.
  const int h = std::min(Ratio(lumaH, cbH), Ratio(lumaH, crH));
  const int v = std::min(Ratio(lumaV, cbV), Ratio(lumaV, crV));
  ChromaSampling best = ChromaSampling::k444;
  int bestArea = 1;
  // In order of preference where two thin the colour alike (4:2:0 before 4:1:1).
  for (ChromaSampling kind : {ChromaSampling::k420, ChromaSampling::k422, ChromaSampling::k411}) {
    const LumaFactors factors = LumaFactorsOf(kind);
    const int area = factors.h * factors.v;
    if (factors.h <= h && factors.v <= v && area > bestArea) {
      best = kind;
      bestArea = area;
    }
  }
  return best;
}

}  // namespace tarsel
