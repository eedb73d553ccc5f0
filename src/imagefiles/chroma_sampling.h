// How finely a JPEG stores its colour (the two chroma components) against its
// brightness (luma): a copy is written with the photo's own sampling, so
// that the colour detail a photo holds is never thinned out by its copy, and
// a photo whose colour is thinned out already does not grow.
#pragma once

namespace tarsel {

enum class ChromaSampling {
  k444,  // every pixel's colour
  k422,  // one colour for two pixels side by side
  k420,  // one for a square of two by two
  k411,  // one for four side by side
};

// The sampling of a picture whose luma component is sampled `lumaH` × `lumaV`
// and its chroma components `cbH` × `cbV` and `crH` × `crV` (a JPEG frame's
// factors): of the kinds above, the one that keeps the fewest colours while
// keeping at least as many as the picture holds in each direction (a
// picture of a kind not listed, 4:4:0 or 4:1:0, gets a finer one; factors
// that are no whole ratio, 4:4:4).
ChromaSampling ChromaSamplingOfFactors(int lumaH, int lumaV, int cbH, int cbV, int crH, int crV);

// The luma component's factors of a frame that samples its chroma 1 × 1.
struct LumaFactors {
  int h = 1, v = 1;
};
LumaFactors LumaFactorsOf(ChromaSampling sampling);

}  // namespace tarsel
