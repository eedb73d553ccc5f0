// Whether a PNG copy can carry a profile. LittleCMS uses profiles that
// libpng's writer refuses (a connection space's white other than D50, a tag
// that does not start on a multiple of 4 bytes); libpng's reader only warns
// of them, so a PNG photo would open with a profile that none of its copies
// can be saved with.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace tarsel {

// Why libpng would not write the RGB `profile` into a PNG, in a few words;
// none when it would.
std::optional<std::string> PngWriterRefusal(std::span<const std::uint8_t> profile);

}  // namespace tarsel
