// What the engine's pixel jobs share.
#pragma once

#include <algorithm>

namespace tarsel {

// The blend, the mask preview, the box average and the output copies each
// spread over at most this many threads, started and joined per call.
constexpr int kPixelJobThreads = 10;

// v kept within 0..1 (NaN passes through).
inline float ClampToUnit(float v) { return std::min(std::max(v, 0.0f), 1.0f); }

// An effect strength as the blend may use it: 0..1, NaN counting as 0.
inline float StrengthFraction(float strength) { return strength > 0.0f ? std::min(strength, 1.0f) : 0.0f; }

}  // namespace tarsel
