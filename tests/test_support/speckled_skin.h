// A skin-toned picture with white specks of 3 × 3 pixels every 20 pixels:
// the retouching network pulls the specks down to their surroundings and
// leaves the rest, so a retouched copy is easy to tell from the original.
#pragma once

#include <filesystem>

#include <FreeImage.h>

namespace tarsel::test {

// Whether pixel (x, y) (y = 0 the top row) lies in a speck.
bool IsSpeck(int x, int y);

// Writes the picture in `format`; throws std::runtime_error when it cannot.
void WriteSpeckledSkin(const std::filesystem::path& path, int width, int height, FREE_IMAGE_FORMAT format = FIF_PNG);

}  // namespace tarsel::test
