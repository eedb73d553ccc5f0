/*
 * Decodes a look-up table blob into RGBA floats, checking its size, grid and length before filling
 * anything.
 */
#include "online/lut_entry.h"

#include "platform/byte_order.h"

namespace tarsel {

LutEntry DecodeLutBlob(std::string_view blob) {
  LutEntry entry;
  if (blob.size() < kMinLutBlobBytes) return entry;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(blob.data());
  const auto n = static_cast<std::int32_t>(ReadLittleEndian32(bytes + 12));
  if (n < 1 || n > kMaxLutGridSize) return entry;
  const std::size_t points = static_cast<std::size_t>(n) * n * n;
  // With n = 17, the blob needs 3·4913 + 88 = 14827 bytes, and such a blob gives 14827 / 4913 = 3.
  entry.lengthPerPoint = static_cast<std::int32_t>(blob.size() / points);
  if (blob.size() < 3 * points + kLutHeaderBytes) return entry;

  entry.table.resize(points * 4);
  const std::uint8_t* point = bytes + kLutHeaderBytes;
  for (std::size_t j = 0; j < points; ++j, point += 3) {
    // Each byte is divided by 255, which maps it into the range 0 to 1.
    for (int c = 0; c < 3; ++c) entry.table[4 * j + c] = point[c] / 255.0f;
    entry.table[4 * j + 3] = 1.0f;
  }
  entry.gridSize = entry.tableGridSize = n;
  entry.hasTable = true;
  return entry;
}

}  // namespace tarsel
