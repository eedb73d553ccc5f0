// The bounds an XMP packet must keep before the XMP toolkit parses it: the
// toolkit follows the packet's nesting by recursion, so a packet nested some
// thousands of levels deep exhausts the stack.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tarsel {

inline constexpr std::size_t kMaxXmpPacketBytes = std::size_t{16} << 20;
inline constexpr int kMaxXmpNesting = 256;

// The deepest nesting of elements in an XML text, counted without parsing
// it: comments, processing instructions, CDATA sections and declarations
// are passed over, an element that closes itself adds no level.
int XmlNestingDepth(std::string_view xml);

// Why `packet` is not handed to the toolkit (too large, nested too deep);
// none when it is within the bounds.
std::optional<std::string> XmpPacketOutOfBounds(std::string_view packet);

}  // namespace tarsel
