// Picture size from the first bytes of the few writable formats whose size
// FreeImage cannot read without decoding the pixels (GIF, WBMP, JPEG 2000),
// so that a file claiming a huge picture is refused before any allocation.
// Every other format is measured by FreeImage's header-only load. These stay
// by hand because no linked library answers what the decoder will allocate:
// FreeImage's header-only load does not serve them, and the metadata library
// reads only a GIF's logical screen (its images may reach beyond it) and a
// JP2's header box (the codestream, which the decoder follows, may disagree).
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include <FreeImage.h>

namespace tarsel {

struct ImageDimensions {
  std::int64_t width = 0;
  std::int64_t height = 0;
  bool operator==(const ImageDimensions&) const = default;
};

// Whether ParseHeaderDimensions handles `format`.
bool HasOwnHeaderParser(FREE_IMAGE_FORMAT format);

// The largest picture that a decoder would allocate for a file of `format`
// that starts with `head`; none when the head is malformed or too short to
// tell.
std::optional<ImageDimensions> ParseHeaderDimensions(FREE_IMAGE_FORMAT format, std::span<const std::uint8_t> head);

}  // namespace tarsel
