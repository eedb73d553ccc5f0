// Shared pieces of the engine's pixel jobs.
#pragma once

#include <algorithm>

namespace tarsel {

// The blend, the mask preview, the box average and the output copies each
// spread over at most this many threads, started and joined per call.
constexpr int kPixelJobThreads = 10;

// v kept within 0..1 (NaN passes through).
inline float ClampToUnit(float v) { return std::min(std::max(v, 0.0f), 1.0f); }

}  // namespace tarsel
