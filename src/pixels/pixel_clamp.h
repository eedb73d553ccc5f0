// Float samples to integer samples. Every conversion of a float pixel value to
// an integer goes through these, so NaN, infinities and out-of-range values
// can never reach an integer conversion (which would be undefined).
#pragma once

#include <cstdint>

namespace tarsel {

// The integer part of `scaled` (truncated toward zero), clamped to
// 0..maximum; NaN gives 0.
inline std::uint32_t TruncateClamped(float scaled, std::uint32_t maximum) {
  if (!(scaled > 0.0f)) return 0;  // negative, zero and NaN
  if (scaled >= static_cast<float>(maximum)) return maximum;
  return static_cast<std::uint32_t>(scaled);
}

// v × scale truncated and clamped to a byte: 0.5 × 255 gives 127.
inline std::uint8_t FloatToByteTruncated(float v, float scale) {
  return static_cast<std::uint8_t>(TruncateClamped(v * scale, 255));
}

// v × scale rounded to nearest and clamped to a byte: 0.5 × 255 gives 128.
inline std::uint8_t FloatToByteRounded(float v, float scale) {
  return static_cast<std::uint8_t>(TruncateClamped(v * scale + 0.5f, 255));
}

// v × 65535 truncated and clamped to 16 bits: 0.5 gives 32767.
inline std::uint16_t FloatToWordTruncated(float v) {
  return static_cast<std::uint16_t>(TruncateClamped(v * 65535.0f, 65535));
}

// FloatToByteRounded(v, 255) of `count` values: the same single-precision
// arithmetic (v × 255 + 0.5, truncated, clamped, NaN to 0), sixteen values at
// a time where the processor has the vector instructions, several times
// faster than one at a time.
void FloatsToBytesRounded(const float* values, std::uint8_t* bytes, std::int64_t count);
// FloatToByteTruncated(v, 255) of `count` values, likewise.
void FloatsToBytesTruncated(const float* values, std::uint8_t* bytes, std::int64_t count);

}  // namespace tarsel
