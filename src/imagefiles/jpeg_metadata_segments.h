// The metadata segments of a JPEG file that the metadata library leaves
// alone: Photoshop's resource blocks (APP13) beyond their IPTC, and the
// extended XMP (APP1) that carries what does not fit the standard packet's
// one segment.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/read_only_file.h"

namespace tarsel {

inline constexpr std::string_view kPhotoshopSignature("Photoshop 3.0\0", 14);
inline constexpr std::string_view kXmpExtensionSignature("http://ns.adobe.com/xmp/extension/\0", 35);
// The most a JPEG segment holds after its marker and length.
inline constexpr std::size_t kMaxJpegSegmentPayload = 65533;

struct JpegMetadataSegments {
  std::string photoshop;  // the APP13 segments' resource blocks, joined in order
  std::vector<std::string> xmpExtensions;  // the extension segments after their signature
};

// The segments of `file` before its first scan; those beyond what the header
// walk can read (the file is not a JPEG, its header is broken or larger than
// 32 MB), and Photoshop's resources or extended XMP beyond 16 MB, are not
// read, with `problems` saying so.
JpegMetadataSegments ReadJpegMetadataSegments(const platform::ReadOnlyFile& file, std::string& problems);

// The extended XMP packet whose digest the standard packet names (`guid`,
// 32 hexadecimal digits), put together from the extension segments; none,
// with `problem`, when its parts are missing, overlap or declare more than
// the XMP bounds allow.
std::optional<std::string> AssembleExtendedXmp(const std::vector<std::string>& extensions, std::string_view guid,
                                               std::string& problem);

// The digest that names an extended packet: the MD5 of its bytes in 32
// upper-case hexadecimal digits.
std::string ExtendedXmpGuid(std::string_view extended);

// The APP1 segments (marker, length and payload) that carry `extended`,
// named by `guid`.
std::string ExtendedXmpSegments(std::string_view extended, std::string_view guid);

// An APP13 segment for each part of Photoshop's resource blocks `resources`.
std::string PhotoshopSegments(std::string_view resources);

}  // namespace tarsel
