// What the engine's pixel jobs share.
#pragma once

#include <algorithm>

#include "pixels/thread_budget.h"

namespace tarsel {

// v kept within 0..1 (NaN passes through).
inline float ClampToUnit(float v) { return std::min(std::max(v, 0.0f), 1.0f); }

// An effect strength as the blend may use it: 0..1, NaN counting as 0.
inline float StrengthFraction(float strength) { return strength > 0.0f ? std::min(strength, 1.0f) : 0.0f; }

}  // namespace tarsel
