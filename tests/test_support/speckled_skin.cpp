/*
 * Writes a 24-bit skin-toned picture in the chosen FreeImage format, painted white wherever
 * IsSpeck holds, and throws when allocating or saving fails.
 */
#include "test_support/speckled_skin.h"

#include <stdexcept>

namespace tarsel::test {

// Columns and rows 9 to 11 of every 20-pixel cell: (10, 30) is in a speck, (10, 12) is not, and a
// picture 9 pixels wide has none.
bool IsSpeck(int x, int y) { return x % 20 >= 9 && x % 20 < 12 && y % 20 >= 9 && y % 20 < 12; }

void WriteSpeckledSkin(const std::filesystem::path& path, int width, int height, FREE_IMAGE_FORMAT format) {
  FIBITMAP* bitmap = FreeImage_Allocate(width, height, 24);
  if (bitmap == nullptr) throw std::runtime_error("cannot allocate the speckled picture");
  for (int y = 0; y < height; ++y) {
    BYTE* row = FreeImage_GetScanLine(bitmap, height - 1 - y);  // stored bottom-up
    for (int x = 0; x < width; ++x) {
      const bool speck = IsSpeck(x, y);
      row[x * 3 + FI_RGBA_RED] = speck ? 255 : 204;
      row[x * 3 + FI_RGBA_GREEN] = speck ? 255 : 153;
      row[x * 3 + FI_RGBA_BLUE] = speck ? 255 : 128;
    }
  }
  const bool saved = FreeImage_Save(format, bitmap, path.c_str(), 0);
  FreeImage_Unload(bitmap);
  if (!saved) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace tarsel::test
