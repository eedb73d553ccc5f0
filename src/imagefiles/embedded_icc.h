// The ICC profile embedded in a photo file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include <FreeImage.h>

#include "platform/read_only_file.h"

namespace tarsel {

// An embedded profile is taken only when it has at least 4 bytes and its
// header's own size field (big-endian, first four bytes) equals its size.
bool IsAcceptableIccProfile(std::span<const std::uint8_t> profile);

// The profile of an iCCP chunk's data (name, NUL, compression method 0,
// zlib stream); empty when the chunk is malformed or inflates beyond a sane
// profile size.
std::vector<std::uint8_t> DecodeIccpChunk(std::span<const std::uint8_t> chunkData);

// The iCCP profile of a PNG file, looked for in the chunks before the image
// data; empty when there is none.
std::vector<std::uint8_t> ReadPngIccProfile(const platform::ReadOnlyFile& file);

// The accepted embedded profile of a decoded photo: FreeImage's, or for a PNG
// the file's iCCP chunk, which FreeImage does not return, or for a JPEG that
// FreeImage turned upright (which loses the profile) the profile of its
// markers. Empty when the photo has none or the profile fails
// IsAcceptableIccProfile.
std::vector<std::uint8_t> ReadEmbeddedIccProfile(FIBITMAP* bitmap, FREE_IMAGE_FORMAT format,
                                                 platform::ReadOnlyFile& file);

}  // namespace tarsel
