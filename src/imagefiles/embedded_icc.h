// The ICC profile embedded in a photo file, and whether the program can use
// it for the photo's pixels.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "imagefiles/photo_metadata.h"

namespace tarsel {

// An embedded profile is taken only when it has at least 4 bytes and its
// header's own size field (big-endian, first four bytes) equals its size.
bool IsAcceptableIccProfile(std::span<const std::uint8_t> profile);

// The profile a photo embeds: the one its decoder found, else the one the
// metadata library read from the file (a decoder may drop one it finds
// malformed). Not checked.
std::vector<std::uint8_t> EmbeddedIccProfile(std::vector<std::uint8_t> fromDecoder, const PhotoMetadata& metadata);

// What a photo file's samples are.
enum class PixelColours { kRgb, kGrey, kCmyk };

// Why `profile` cannot be used for a photo whose pixels are `pixels`, in a
// few words; none when it can. A usable profile is whole (its size, its
// signature, every tag inside it), describes a device's or a colour space's
// colours (not a link, an abstract or a named-colour profile) of the
// pixels' kind (grey pixels, which become RGB, may have an RGB profile), and
// LittleCMS reads it and converts from it.
std::optional<std::string> UnusableProfileReason(std::span<const std::uint8_t> profile, PixelColours pixels);

}  // namespace tarsel
