// A colour look-up table of the cloud cache, decoded from its blob: an 88-byte
// header whose bytes 12 to 15 hold the points per axis n, then n³ points of
// three bytes (R, G, B) in file order.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tarsel {

// Blobs shorter than this are never decoded.
inline constexpr std::size_t kMinLutBlobBytes = 1000;
inline constexpr std::size_t kLutHeaderBytes = 88;
inline constexpr int kMaxLutGridSize = 256;

struct LutEntry {
  std::uint8_t kind = 1;
  bool hasTable = false;
  // n³ points of R, G, B, A floats (A always 1), or empty.
  std::vector<float> table;
  std::int32_t reservedInt = 0;
  float reservedFloat = 1.0f;
  std::int32_t gridSize = 0;  // n, or 0 when the blob did not decode
  // The blob's length divided by n³ when the blob is long enough to be read
  // and n is usable, else 0.
  std::int32_t lengthPerPoint = 0;
  std::int32_t tableGridSize = 0;  // the n the table was made for
  std::uint16_t reservedShort = 0;
  std::array<char, 512> text{};
};

// Decodes `blob`: a table when it is at least 1000 bytes long, n lies in 1 to
// 256 and the blob holds all n³ points; otherwise an entry without a table.
LutEntry DecodeLutBlob(std::string_view blob);

}  // namespace tarsel
