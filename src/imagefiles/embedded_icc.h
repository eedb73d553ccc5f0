// The ICC profile embedded in a photo file.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include <FreeImage.h>

#include "imagefiles/photo_metadata.h"

namespace tarsel {

// An embedded profile is taken only when it has at least 4 bytes and its
// header's own size field (big-endian, first four bytes) equals its size.
bool IsAcceptableIccProfile(std::span<const std::uint8_t> profile);

// The accepted embedded profile of a decoded photo: FreeImage's, or the one
// that the metadata library read from the file where FreeImage gives none
// (it does not return a PNG's iCCP chunk). Empty when the photo has none or
// the profile fails IsAcceptableIccProfile.
std::vector<std::uint8_t> ReadEmbeddedIccProfile(FIBITMAP* bitmap, const PhotoMetadata& metadata);

}  // namespace tarsel
